# Every third-party library the project links, found once for all folders.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The DevTools client's and its test peer's WebSocket frames.
find_package(wslay REQUIRED)
# The system's own interpreter, whatever else PATH offers first: the script runner embeds it
# and reaches its array library (python3-numpy) through it.
if(EXISTS /usr/bin/python3)
  execute_process(
    COMMAND /usr/bin/python3 -c "import sysconfig as s; v = s.get_config_var; print(v('INCLUDEPY'), v('LIBDIR') + '/' + v('LDLIBRARY'), sep=';', end='')"
    OUTPUT_VARIABLE system_python)
  list(GET system_python 0 Python3_INCLUDE_DIR)
  list(GET system_python 1 Python3_LIBRARY)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Embed)

pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# Debian builds cpp-httplib as a shared library: its compile flags must match or it crashes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(GUMBO IMPORTED_TARGET gumbo)
pkg_check_modules(LIBZIP IMPORTED_TARGET libzip)
pkg_check_modules(HUNSPELL IMPORTED_TARGET hunspell)
pkg_check_modules(YAMLCPP IMPORTED_TARGET yaml-cpp)
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
# PDF text for the document reader, in place of PDFKit.
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
# The photo library's pictures: JPEG by libjpeg-turbo, PNG by libpng.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The keychain's stand-in keeps passwords in the session's Secret Service when it has one.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(DECNUMBER REQUIRED IMPORTED_TARGET libdecnumber)
# The data detector's stand-in finds phone numbers with libphonenumber, which ships no
# pkg-config file.
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumbermatcher.h REQUIRED)
find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
# The window stand-in reads pictures with gdk-pixbuf, draws with cairo and measures text with
# pango; their glib headers stay inside the sources that call them.
pkg_check_modules(GDKPIXBUF REQUIRED gdk-pixbuf-2.0)
pkg_check_modules(PANGOCAIRO REQUIRED pangocairo pangoft2 fontconfig)

# ONNX Runtime comes from a pinned npm package unpacked by scripts/npm_deps.sh; only its
# headers are needed to build, the library is loaded at run time.
set(ORT_ROOT ${CMAKE_SOURCE_DIR}/third_party/onnxruntime CACHE PATH "ONNX Runtime headers and library")

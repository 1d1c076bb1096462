#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, as root.
# Only missing packages are installed, so a second run costs nothing.
set -euo pipefail

packages=(
  cmake ninja-build ccache pkg-config lld g++ git
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev ca-certificates
  libcpp-httplib-dev nlohmann-json3-dev libfmt-dev libpcre2-dev libicu-dev
  libdfp-dev libgumbo-dev libyaml-cpp-dev libzip-dev libwslay-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpython3-dev python3 python3-onnx python3-numpy pandoc unrtf catdoc docx2txt odt2txt html2text
  libhunspell-dev hunspell-en-us hunspell-he hunspell-tools
  libical-dev libpoppler-cpp-dev bubblewrap qpdf libjpeg-dev libpng-dev
  tesseract-ocr tesseract-ocr-heb espeak-ng sox tzdata chromium libphonenumber-dev zsh
  libsecret-1-dev gnome-keyring dbus-daemon
  libpango1.0-dev libcairo2-dev libgdk-pixbuf-2.0-dev webp-pixbuf-loader heif-gdk-pixbuf
  fonts-dejavu-core fonts-symbola fonts-noto-color-emoji python3-cairo icnsutils
  nodejs npm
  # the fuzzing harnesses: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node and npm may come from outside Debian (a preinstalled toolchain): accept any working pair.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do
    [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/npm_deps.sh"

// Reading a web page for the model: the conversion of a large article set against a full HTML
// parse of the same page, and a page built to make the element patterns rescan it.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

#include "vimbry/tools/places/page_text.h"

namespace {

// About 2 MB of an ordinary article: a head with styles and scripts, then sections of
// paragraphs, lists, tables, comments, inline scripts and entities.
const std::string& article() {
  static const std::string page = [] {
    std::string html =
        "<!DOCTYPE html><html><head><title>Rain in the north</title><style>body{margin:0}p{color:#222}</style>"
        "<script>window.dataLayer=[];function gtag(){dataLayer.push(arguments)}</script></head><body>";
    for (int section = 0; html.size() < 2'000'000; ++section) {
      html += "<div class=\"section\"><h2 id=\"s" + std::to_string(section) + "\">Section " + std::to_string(section) +
              "</h2>\n<!-- advert slot -->\n";
      for (int p = 0; p < 6; ++p) {
        html += "<p>Heavy rain &amp; strong wind are expected in the north on <b>Tuesday</b>; the &quot;yellow&quot; "
                "warning stays until&nbsp;noon.<br>Drivers should take care on coastal roads &lt;route 2&gt;.</p>\n";
      }
      html += "<ul><li>Haifa: 40 mm</li><li>Akko: 35 mm</li><li>Nahariya: 38 mm</li></ul>\n"
              "<table><tr><td>Wind</td><td>60 km/h</td></tr><tr><td>Sea</td><td>3 m</td></tr></table>\n"
              "<script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"section\":" +
              std::to_string(section) + "}</script><svg width=\"10\"><path d=\"M0 0L10 10\"/></svg></div>\n";
    }
    return html + "</body></html>";
  }();
  return page;
}

// About 2 MB with 10,000 script elements opened and never closed, each followed by text.
const std::string& unclosedScripts() {
  static const std::string page = [] {
    std::string html = "<html><body>";
    const std::string filler(180, 'x');
    for (int i = 0; i < 10'000; ++i) html += "<p>" + filler + "</p><script>var a" + std::to_string(i) + "=1;";
    return html + "</body></html>";
  }();
  return page;
}

void BM_GumboParseArticle(benchmark::State& state) {
  const std::string& page = article();
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_GumboParseArticle)->Unit(benchmark::kMillisecond);

void BM_PageTextArticle(benchmark::State& state) {
  const std::string& page = article();
  for (auto _ : state) benchmark::DoNotOptimize(vimbry::places::pageText(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PageTextArticle)->Unit(benchmark::kMillisecond);

void BM_PageTextUnclosedScripts(benchmark::State& state) {
  const std::string& page = unclosedScripts();
  for (auto _ : state) benchmark::DoNotOptimize(vimbry::places::pageText(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PageTextUnclosedScripts)->Unit(benchmark::kMillisecond);

}  // namespace

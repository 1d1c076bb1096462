// The viewer: a fixed page that shows every kept row and reloads its data script every few
// seconds. Other people's texts reach the page only as text nodes, never as markup.
#include "base/clock.h"
#include "base/files.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory {
namespace {

const char* const PAGE = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="color-scheme" content="light dark">
<title>Orvessa: remembered messages</title>
<style>
:root { --bg: #ffffff; --fg: #1d1d1f; --dim: #6e6e73; --line: #e3e3e6; --head: #f5f5f7; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #1c1c1e; --fg: #e8e8ea; --dim: #98989d; --line: #3a3a3c; --head: #2c2c2e; }
}
body { margin: 0; background: var(--bg); color: var(--fg);
       font: 13px -apple-system, BlinkMacSystemFont, "Helvetica Neue", Arial, sans-serif; }
header { display: flex; gap: 12px; align-items: center; padding: 10px 12px; }
#filter { flex: 1; font-size: 14px; padding: 5px 8px; }
#count, #updated { color: var(--dim); white-space: nowrap; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 4px 6px; border-bottom: 1px solid var(--line); vertical-align: top;
         text-align: start; unicode-bidi: plaintext; }
thead th { position: sticky; top: 0; background: var(--head); z-index: 1; }
thead input { width: 100%; box-sizing: border-box; font-size: 12px; }
td.when { white-space: nowrap; }
td.text { white-space: pre-wrap; min-width: 20em; }
td.context div { white-space: nowrap; }
td.dir-sent { color: #2a8a3e; }
td.dir-received { color: #3060c0; }
tr.fresh { animation: fresh 3s ease-out; }
@keyframes fresh { from { background: #fc04; } to { background: transparent; } }
</style>
</head>
<body>
<header>
<input id="filter" placeholder="Filter all columns…" autofocus>
<span id="count"></span>
<span id="updated"></span>
</header>
<table>
<thead><tr id="titles"></tr><tr id="filters"></tr></thead>
<tbody id="rows"></tbody>
</table>
<script>
"use strict";
const COLUMNS = ["When", "Direction", "App", "Channel", "Sender", "Text", "Context", "Found by"];
const SUGGESTED = [1, 2, 7];
const CLASSES = ["when", "direction", "app", "channel", "sender", "text", "context", "found"];
let shown = null;
let data = [];
let known = null;
let fresh = new Set();

function contextOf(row) {
  const c = row[6];
  return c && typeof c === "object" && !Array.isArray(c) ? c : {};
}
function cellText(row, i) {
  if (i === 6) return Object.entries(contextOf(row)).map(([k, v]) => k + " " + v).join(" ");
  return row[i] === null || row[i] === undefined ? "" : String(row[i]);
}
function el(tag, text) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  return e;
}

function buildHead() {
  const titles = document.getElementById("titles");
  const filters = document.getElementById("filters");
  COLUMNS.forEach((name, i) => {
    titles.appendChild(el("th", name));
    const th = el("th");
    const input = el("input");
    input.placeholder = "Filter…";
    input.dataset.column = i;
    if (SUGGESTED.includes(i)) {
      const list = el("datalist");
      list.id = "values-" + i;
      input.setAttribute("list", list.id);
      th.appendChild(list);
    }
    input.addEventListener("input", render);
    th.appendChild(input);
    filters.appendChild(th);
  });
  document.getElementById("filter").addEventListener("input", render);
}

function placeFilterRow() {
  const height = document.getElementById("titles").getBoundingClientRect().height;
  for (const th of document.querySelectorAll("#filters th")) th.style.top = height + "px";
}

function suggest() {
  for (const i of SUGGESTED) {
    const list = document.getElementById("values-" + i);
    const values = [...new Set(data.map(row => cellText(row, i)))].sort();
    list.replaceChildren(...values.map(v => { const o = el("option"); o.value = v; return o; }));
  }
}

function render() {
  const top = document.getElementById("filter").value.toLowerCase();
  const columns = [...document.querySelectorAll("#filters input")].map(f => f.value.toLowerCase());
  const body = document.getElementById("rows");
  const out = [];
  for (const row of data) {
    const texts = COLUMNS.map((_, i) => cellText(row, i).toLowerCase());
    if (!columns.every((f, i) => !f || texts[i].includes(f))) continue;
    if (top && !texts.some(t => t.includes(top))) continue;
    const tr = el("tr");
    if (fresh.has(JSON.stringify(row))) tr.className = "fresh";
    COLUMNS.forEach((_, i) => {
      const td = el("td");
      td.className = CLASSES[i];
      if (i === 1 && (row[1] === "sent" || row[1] === "received")) td.classList.add("dir-" + row[1]);
      if (i === 6) {
        for (const [k, v] of Object.entries(contextOf(row))) {
          const line = el("div");
          line.appendChild(el("b", k));
          line.appendChild(document.createTextNode(" " + v));
          td.appendChild(line);
        }
      } else {
        td.textContent = cellText(row, i);
      }
      tr.appendChild(td);
    });
    out.push(tr);
  }
  body.replaceChildren(...out);
  document.getElementById("count").textContent = out.length + " of " + data.length + " messages";
}

function loaded(rows) {
  const text = JSON.stringify(rows);
  if (text === shown) return;
  const before = known;
  shown = text;
  data = Array.isArray(rows) ? rows : [];
  known = new Set(data.map(row => JSON.stringify(row)));
  fresh = new Set(before ? [...known].filter(key => !before.has(key)) : []);
  if (fresh.size) setTimeout(() => { fresh = new Set(); }, 3000);
  suggest();
  render();
  document.getElementById("updated").textContent = "· updated " + new Date().toLocaleString();
}

function reload() {
  const script = el("script");
  script.src = "messages.js?" + Date.now();
  script.onload = script.onerror = () => script.remove();
  document.head.appendChild(script);
}

buildHead();
placeFilterRow();
document.getElementById("filter").focus();
reload();
setInterval(reload, 3000);
</script>
</body>
</html>
)html";

std::string found_by(const std::optional<std::string>& lang, bool has_vec, bool empty_vec) {
  std::string how = !has_vec ? "pending" : empty_vec ? "words" : "words + meaning";
  if (lang && !lang->empty()) how += " " + *lang;
  return how;
}

}  // namespace

std::filesystem::path export_html() {
  base::Json rows = base::Json::array();
  {
    Connection db;
    Statement st = db.prepare(
        "SELECT ts, direction, app, channel, sender, text, context, lang, vec IS NOT NULL,"
        " length(vec) FROM messages ORDER BY ts DESC");
    while (st.step()) {
      base::Json context = base::Json::object();
      if (auto raw = st.text_or_null(6)) {
        if (auto parsed = base::try_parse_json(*raw); parsed && parsed->is_object()) {
          context = std::move(*parsed);
        }
      }
      rows.push_back(base::Json::array(
          {base::format_local(st.real(0), "%Y-%m-%d %H:%M:%S"), st.text(1), st.text(2), st.text(3),
           st.text(4), st.text(5), std::move(context),
           found_by(st.text_or_null(7), st.int64(8) != 0, st.int64(9) == 0)}));
    }
  }
  const auto dir = MEMORY_DIR();
  base::files::make_private_dir(dir);
  base::files::write_atomic(dir / "messages.js", "loaded(" + base::dump(rows) + ")", 0600);
  const auto page = dir / "messages.html";
  base::files::write_atomic(page, PAGE, 0600);
  return page;
}

}  // namespace memory

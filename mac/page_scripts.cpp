#include "mac/page_scripts.h"

namespace mac {
namespace {

// Finds the control a read numbered; its number is escaped as a selector value.
constexpr std::string_view FIND_CONTROL = R"js(
  const control = ref => document.querySelector('[data-orvessa="' + CSS.escape(String(ref)) + '"]');
  const editable = el => el.isContentEditable;
)js";

constexpr std::string_view READ = R"js(
  const CONTROLS = 'a[href], button, input:not([type="hidden" i]), select, textarea, ' +
      '[role="button"], [role="link"], [role="checkbox"], [role="tab"], [role="menuitem"], ' +
      '[contenteditable]:not([contenteditable="false" i])';
  const LIMIT = 300, PAGE = 8000;
  const cut = (text, n) => Array.from(text).slice(0, n).join('');
  const squeeze = text => (text || '').replace(/\s+/g, ' ').trim();
  const visible = el => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  };
  for (const old of document.querySelectorAll('[data-orvessa]')) old.removeAttribute('data-orvessa');
  const wanted = FIND.toLowerCase();
  const controls = [];
  let matched = 0, number = 0;
  for (const el of document.querySelectorAll(CONTROLS)) {
    if (!visible(el) || el.disabled) continue;
    number += 1;
    el.setAttribute('data-orvessa', String(number));
    const name = cut(squeeze(el.getAttribute('aria-label')) || squeeze(el.innerText) ||
                     squeeze(el.getAttribute('placeholder')) || squeeze(el.getAttribute('title')) ||
                     squeeze(el.getAttribute('name')), 80);
    const entry = {ref: String(number),
                   tag: (el.getAttribute('role') || el.getAttribute('type') || el.tagName).toLowerCase(),
                   name};
    const link = el.href ? String(el.href) : '';
    if (link) entry.link = cut(link, 200);
    const kind = (el.getAttribute('type') || '').toLowerCase();
    if (el.tagName === 'INPUT' && (kind === 'checkbox' || kind === 'radio')) entry.checked = el.checked;
    else if (el.getAttribute('role') === 'checkbox') entry.checked = el.getAttribute('aria-checked') === 'true';
    if (wanted && !(name + ' ' + link).toLowerCase().includes(wanted)) continue;
    matched += 1;
    if (controls.length < LIMIT) controls.push(entry);
  }
  const all = Array.from(document.body ? document.body.innerText : '');
  const more = all.length > OFFSET + PAGE;
  return JSON.stringify({title: document.title, url: location.href,
                         text: all.slice(OFFSET, OFFSET + PAGE).join(''),
                         next_offset: more ? OFFSET + PAGE : null,
                         controls: OFFSET === 0 ? controls : [],
                         controls_more: OFFSET === 0 && matched > LIMIT});
)js";

constexpr std::string_view ACT = R"js(
  const [ACTION, REF, TEXT] = ARGS;
  const el = control(REF);
  if (!el) return JSON.stringify({status: 'failed', reason: 'No such ref now: pageRead again'});
  el.scrollIntoView({block: 'center', inline: 'center'});
  const done = ok => JSON.stringify({status: ok ? 'verified' : 'performed_unverified'});
  const bubble = type => el.dispatchEvent(new Event(type, {bubbles: true}));
  if (ACTION === 'click') {
    el.click();
    return done(false);
  }
  if (ACTION === 'type') {
    el.focus();
    if (editable(el)) {
      el.innerText = TEXT;
    } else {
      // The setter of the element's own type, so that a framework watching the page sees it.
      const own = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value');
      if (own && own.set) own.set.call(el, TEXT); else el.value = TEXT;
    }
    bubble('input');
    bubble('change');
    return done((editable(el) ? el.innerText : el.value) === TEXT);
  }
  if (ACTION === 'select') {
    const options = Array.from(el.options || []);
    const option = options.find(o => o.label.trim() === TEXT.trim());
    if (!option) return JSON.stringify({status: 'failed', reason: 'No such option',
                                        options: options.map(o => o.label)});
    el.value = option.value;
    bubble('change');
    return done(el.value === option.value);
  }
  if (ACTION === 'submit') {
    const form = el.form || el.closest('form');
    if (form) {
      if (form.requestSubmit) form.requestSubmit(); else form.submit();
    } else {
      for (const type of ['keydown', 'keypress', 'keyup'])
        el.dispatchEvent(new KeyboardEvent(type, {key: 'Enter', code: 'Enter', keyCode: 13,
                                                  which: 13, bubbles: true}));
    }
    return done(false);
  }
  return JSON.stringify({status: 'failed', reason: 'Unknown action'});
)js";

constexpr std::string_view CHECK = R"js(
  if (EXPECT.contains !== undefined && EXPECT.contains !== null) {
    const shown = document.body ? document.body.innerText : '';
    return JSON.stringify({ok: shown.includes(String(EXPECT.contains)), observed: location.href});
  }
  const el = control(EXPECT.ref);
  if (!el) return JSON.stringify({ok: false, observed: 'ref gone (the page changed)'});
  const has = key => key in el;
  const fields = {
    value: () => editable(el) ? el.innerText : (has('value') ? el.value : null),
    checked: () => has('checked') ? el.checked : null,
    text: () => el.innerText,
    selected: () => has('selected') ? el.selected : null,
    expanded: () => el.getAttribute('aria-expanded') === 'true',
    disabled: () => has('disabled') ? el.disabled : null,
  };
  const field = fields[EXPECT.field];
  const value = field ? field() : null;
  const seen = value === undefined ? null : value;
  return JSON.stringify({ok: seen === EXPECT.equals || String(seen) === String(EXPECT.equals),
                         observed: seen});
)js";

std::string wrapped(std::string_view values, std::string_view body) {
  return "(() => {\n" + std::string(values) + std::string(body) + "})()";
}

}  // namespace

std::string js_literal(const base::Json& value) {
  return base::dump(value, {.compact = true, .ensure_ascii = true});
}

std::string _PAGE_READ(long offset, const std::string& find) {
  return wrapped("  const OFFSET = " + std::to_string(offset) + ";\n  const FIND = " + js_literal(find) + ";\n",
                 READ);
}

std::string _PAGE_ACT(const std::string& action, const std::string& ref, const std::string& text) {
  return wrapped("  const ARGS = " + js_literal(base::Json::array({action, ref, text})) + ";\n" +
                     std::string(FIND_CONTROL),
                 ACT);
}

std::string _PAGE_CHECK(const base::Json& expect) {
  return wrapped("  const EXPECT = " + js_literal(expect) + ";\n" + std::string(FIND_CONTROL), CHECK);
}

}  // namespace mac

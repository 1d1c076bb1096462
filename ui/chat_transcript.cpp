// The conversation of the chat window: turns, cards, the "Used …" lines, the action links under
// the last answer, the questions asked before the agent acts, and what each of the window's
// links does.
#include <algorithm>

#include "agent/chat_control.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/text_helpers.h"
#include "platform/desktop/pasteboard.h"
#include "ui/chat_cards.h"
#include "ui/chat_window.h"
#include "ui/chat_window_detail.h"
#include "ui/hebrew.h"
#include "ui/interface_language.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::AttributedString;
using platform::NSRange;
using platform::ParagraphStyle;
using platform::TextAttributes;
using detail::_IMAGE;
using detail::_card;
using detail::_card_rtl;
using detail::_controller;
using detail::_picture;
using detail::_rgb;

constexpr double TURN_SIZE = 17, CARD_ROOM = 30, CARD_MOST = 460, PICTURE_MOST = 320;
constexpr Color USER_NAME = _rgb(120, 150, 240);
constexpr Color ANSWER_NAME = _rgb(150, 156, 190);
constexpr Color USER_TEXT = _rgb(225, 228, 245);
constexpr Color QUIET = _rgb(150, 156, 190);
constexpr Color QUESTION_TITLE = _rgb(240, 200, 120);
constexpr Color QUESTION_TEXT = _rgb(200, 204, 225);
constexpr const char* SPACES = "     ";
constexpr const char* KelbrinTask = "KelbrinTask";
// On the controls the window draws itself (action links, card buttons, "Used …" lines): the
// same schemes written into an answer's Markdown are text the model chose and never act.
constexpr const char* KelbrinControl = "KelbrinControl";

// The schemes a link of the conversation may open in another application.
constexpr std::string_view OPENED[] = {"http:", "https:", "mailto:", "tel:"};

TextAttributes look(double size, const char* weight = "regular",
                    std::optional<Color> colour = std::nullopt) {
  TextAttributes a;
  a.font = platform::Font{size, weight};
  a.foreground = colour;
  return a;
}

TextAttributes marked(TextAttributes a, const char* mark) {
  a.custom[mark] = "1";
  return a;
}

ParagraphStyle turn_style(bool hebrew) {
  ParagraphStyle style;
  style.alignment = hebrew ? platform::TextAlignment::Right : platform::TextAlignment::Left;
  style.base_writing_direction =
      hebrew ? platform::WritingDirection::RightToLeft : platform::WritingDirection::LeftToRight;
  style.paragraph_spacing = 4;
  return style;
}

bool has_mark(const TextAttributes& a, const char* mark) { return a.custom.contains(mark); }

// The range of the run that carries `mark` around the character.
NSRange mark_run(const AttributedString& text, long index, const char* mark) {
  long start = index, end = index;
  while (start > 0 && has_mark(text.attributes_at(start - 1), mark)) --start;
  while (end < text.length() && has_mark(text.attributes_at(end), mark)) ++end;
  return {start, end - start};
}

// The range of the run that carries the same link around the character.
NSRange link_run(const AttributedString& text, long index) {
  const std::string link = text.attributes_at(index).link;
  long start = index, end = index + 1;
  while (start > 0 && text.attributes_at(start - 1).link == link) --start;
  while (end < text.length() && text.attributes_at(end).link == link) ++end;
  return {start, end - start};
}

// A word of a question in the request's own language: Hebrew or English as it says, else the
// interface's.
std::string in_language(const std::string& english, const std::string& lang) {
  if (lang == "he") return text_in(english, true);
  if (lang == "en") return english;
  return tr(english);
}

std::string first_upper(const std::string& text) {
  if (text.empty()) return text;
  const std::size_t first = base::text::byte_offset(text, 1);
  return base::text::upper(text.substr(0, first)) + text.substr(first);
}

long parse_index(const std::string& text) {
  try {
    std::size_t used = 0;
    long n = std::stol(text, &used);
    return used == text.size() ? n : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

void ChatPanel::append(const AttributedString& more) {
  text->edit_text_storage([&](AttributedString& t) { t.append(more); });
}

void ChatPanel::scroll_to_end() { text->scroll_range_to_visible({text->text_length(), 0}); }

void ChatPanel::add(const std::string& who, const std::string& said,
                    const std::vector<std::string>& pictures) {
  const bool user = who == "You";
  std::string body = said;
  std::vector<agent::Card> cards;
  if (!user) std::tie(body, cards) = agent::cards_in(said);
  const bool hebrew = core::_language(user ? said : body) == "Hebrew";
  TextAttributes paragraph;
  paragraph.paragraph_style = turn_style(hebrew);

  AttributedString turn;
  if (text->text_length() > 0) turn.append("\n\n", paragraph);
  if (who != "Task") {
    TextAttributes name = look(13, "semibold", user ? USER_NAME : ANSWER_NAME);
    name.paragraph_style = paragraph.paragraph_style;
    turn.append(tr(user ? "You" : "Orva") + "\n", name);
  }
  std::vector<std::shared_ptr<platform::Image>> shown;
  if (user) {
    TextAttributes words = look(TURN_SIZE, "regular", USER_TEXT);
    words.paragraph_style = paragraph.paragraph_style;
    turn.append(said, words);
    for (const auto& png : pictures)
      if (auto image = platform::Image::from_data(png)) shown.push_back(image);
  } else {
    for (const auto& m : _IMAGE().find_all(body)) {
      const std::string address = m.group(1);
      if (!address.starts_with("file://")) continue;
      if (auto image = platform::Image::from_file(address.substr(7))) shown.push_back(image);
    }
    body = base::text::strip(_IMAGE().sub(body, ""));
    AttributedString drawn;
    if (base::Regex(_TABLE).contains(body)) {
      drawn = _markdown_page(body, TURN_SIZE);
    } else {
      drawn = _markdown(body, TURN_SIZE);
      if (drawn.length() > 0 && drawn.string16().back() == u'\n')
        drawn.delete_characters({drawn.length() - 1, 1});
    }
    // A task page's own links act; the same links written into an answer do not.
    if (who == "Task")
      drawn.edit_attributes({0, drawn.length()}, [](TextAttributes& a) { a.custom[KelbrinTask] = "1"; });
    turn.append(drawn);
  }
  append(turn);
  if (!cards.empty()) add_cards(cards);
  for (const auto& image : shown) {
    AttributedString picture("\n", paragraph);
    picture.append(_picture(*image, PICTURE_MOST, paragraph));
    append(picture);
  }
  scroll_to_end();
}

void ChatPanel::add_cards(const std::vector<agent::Card>& cards) {
  const double width = std::min(text->frame().width - CARD_ROOM, CARD_MOST);
  AttributedString out;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const auto& card = cards[i];
    const bool rtl = _card_rtl(card);
    TextAttributes paragraph;
    if (rtl) {
      ParagraphStyle style;
      style.alignment = platform::TextAlignment::Right;
      style.base_writing_direction = platform::WritingDirection::RightToLeft;
      paragraph.paragraph_style = style;
    }
    TextAttributes gap = look(5);
    gap.paragraph_style = paragraph.paragraph_style;
    out.append(i == 0 ? "\n" : "\n\n", gap);
    TextAttributes picture = paragraph;
    if (card.link.starts_with("https://")) picture.link = card.link;
    out.append(_picture(*_card(card, width), width, picture));
    for (std::size_t b = 0; b < card.buttons.size(); ++b) {
      card_buttons.push_back(card.buttons[b] + ": " + card.title);
      TextAttributes button = look(13, "semibold");
      button.paragraph_style = paragraph.paragraph_style;
      out.append(b == 0 ? "\n" : SPACES, button);
      button.link = "kelbrin-card:" + std::to_string(card_buttons.size() - 1);
      button.custom[KelbrinControl] = "1";
      out.append("\u25B8 " + card.buttons[b], button);
    }
  }
  append(out);
}

void ChatPanel::add_used(const std::vector<std::string>& lines, const std::string& for_answer) {
  const bool hebrew = core::_language(for_answer) == "Hebrew";
  used.push_back(lines);
  const long n = long(used.size()) - 1;
  long meetings = 0;
  for (const auto& line : lines)
    if (line.find("] Meeting \u00B7 ") != std::string::npos) ++meetings;
  const long messages = long(lines.size()) - meetings;
  auto count = [&](long k, const char* one, const char* many) {
    return k == 1 ? text_in(one, hebrew)
                  : base::text::replace_all(text_in(many, hebrew), "{}", std::to_string(k));
  };
  std::vector<std::string> parts;
  if (messages) parts.push_back(count(messages, "1 message", "{} messages"));
  if (meetings) parts.push_back(count(meetings, "1 meeting piece", "{} meeting pieces"));
  const std::string words =
      base::text::replace_all(text_in("Used {}", hebrew), "{}", base::text::join(parts, ", "));
  AttributedString line("\n", look(12));
  TextAttributes link = marked(look(12), KelbrinControl);
  link.link = "kelbrin-used:" + std::to_string(n);
  line.append(words + " \u25B8", link);
  append(line);
  scroll_to_end();
}

void ChatPanel::toggle_used(long index, long n) {
  if (n < 0 || n >= long(used.size())) return;
  text->edit_text_storage([&](AttributedString& t) {
    const NSRange run = link_run(t, index);
    const long after = run.end();
    const long arrow = after - 1;
    if (after < t.length() && has_mark(t.attributes_at(after), KelbrinUsed)) {
      t.delete_characters(mark_run(t, after, KelbrinUsed));
      t.replace_characters({arrow, 1}, u"\u25B8");
      return;
    }
    std::string lines;
    for (const auto& line : used[std::size_t(n)]) lines += line;
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    t.insert(after, AttributedString("\n" + lines, marked(look(12, "regular", QUIET), KelbrinUsed)));
    t.replace_characters({arrow, 1}, u"\u25BE");
  });
}

void ChatPanel::add_actions(const std::string& for_answer, bool rated) {
  answer = for_answer;
  AttributedString row("\n", marked(look(12), KelbrinActions));
  struct Link {
    const char* action;
    std::string label;
  };
  std::vector<Link> links{{"copy", "\u29C9 " + tr("Copy")},
                          {"retry", "\u21BB " + tr("Retry")},
                          {"edit", "\u270E " + tr("Edit")}};
  if (!rated) {
    links.push_back({"good", "\U0001F44D"});
    links.push_back({"bad", "\U0001F44E"});
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i > 0) row.append(SPACES, marked(look(12), KelbrinActions));
    TextAttributes link = marked(marked(look(12), KelbrinActions), KelbrinControl);
    link.link = std::string("kelbrin-act:") + links[i].action;
    row.append(links[i].label, link);
  }
  append(row);
  scroll_to_end();
}

void ChatPanel::remove_actions() {
  text->edit_text_storage([](AttributedString& t) {
    if (t.empty() || !has_mark(t.attributes_at(t.length() - 1), KelbrinActions)) return;
    t.delete_characters(mark_run(t, t.length() - 1, KelbrinActions));
  });
}

void ChatPanel::act(const std::string& action) {
  auto c = _controller();
  if (action == "good" || action == "bad") {
    if (c) agent::rate(*c, action == "good");
    remove_actions();
    add_actions(answer, true);
  } else if (action == "copy") {
    platform::pasteboard::clear_contents();
    platform::pasteboard::set_string(
        base::text::strip(_IMAGE().sub(agent::cards_text(answer), "")));
  } else if (action == "retry" || action == "edit") {
    if (!c) return;
    const std::string message = agent::take_back(*c);
    if (message.empty()) return;
    show_history(c->chat.with([](const core::ChatState& s) { return base::Json(*s.chat); }));
    if (action == "retry") {
      remove_actions();
      add("You", message);
      send_again(message);
    } else {
      field->set_string_value(message);
      direct();
      if (panel) panel->make_first_responder(field);
    }
  }
}

void ChatPanel::send_again(const std::string& message) {
  working(true);
  if (send) send(message, {}, std::nullopt, {});
}

bool ChatPanel::waiting_for_answer() const { return go && go->hidden; }

void ChatPanel::card_button(long n) {
  if (n < 0 || n >= long(card_buttons.size()) || waiting_for_answer()) return;
  const std::string message = card_buttons[std::size_t(n)];
  remove_actions();
  add("You", message);
  send_again(message);
}

void ChatPanel::ask(const core::ConfirmRequest& request,
                    std::function<void(core::ConfirmAnswer)> done) {
  if (asking) unask();
  unstream();
  const std::string& lang = request.lang;
  const bool own_words = !lang.empty();
  std::string title = first_upper(base::text::replace_all(request.title, "Orvessa: ", ""));
  title = title.empty() ? in_language("Run this?", lang) : own_words ? title : tr(title);
  std::string button = request.button ? (own_words ? *request.button : tr(*request.button))
                                      : in_language("Run", lang);

  AttributedString question("\n\n" + title + "\n", look(14, "semibold", QUESTION_TITLE));
  question.append(request.details + "\n", look(14, "regular", QUESTION_TEXT));
  append(question);

  const long start = text->text_length();
  AttributedString links;
  auto link = [&](const std::string& label, const std::string& target) {
    TextAttributes a = look(15, "semibold");
    a.link = "kelbrin-confirm:" + target;
    links.append(label, a);
    links.append(SPACES, look(15, "semibold"));
  };
  if (!request.choices.empty()) {
    for (std::size_t i = 0; i < request.choices.size(); ++i)
      link("\u25B8 " + request.choices[i], "choice:" + std::to_string(i));
  } else {
    link("\u25B6 " + button, "yes");
    if (request.always) link("\u25B6 " + in_language("Always allow", lang), "always");
  }
  link("\u2715 " + in_language("Cancel", lang), "no");
  append(links);
  asking = Asking{std::move(done), start, links.length(), button, request.choices,
                  in_language("Cancelled", lang)};
  scroll_to_end();
}

void ChatPanel::unask(std::optional<core::ConfirmAnswer> given) {
  if (!asking) return;
  Asking waiting = std::move(*asking);
  asking.reset();
  const core::ConfirmAnswer result = given.value_or(core::ConfirmAnswer(false));
  if (text && waiting.start + waiting.length <= text->text_length()) {
    std::string outcome;
    const auto* chosen = std::get_if<std::string>(&result);
    if (chosen && *chosen != "always")
      outcome = "\u2713 " + *chosen;
    else if (chosen || std::get<bool>(result))
      outcome = "\u2713 " + waiting.button;
    else
      outcome = "\u2715 " + waiting.cancelled;
    text->edit_text_storage([&](AttributedString& t) {
      t.replace_characters({waiting.start, waiting.length},
                           AttributedString(outcome, look(13, "regular", QUIET)));
    });
  }
  if (waiting.done) waiting.done(result);
}

bool ChatPanel::clicked_on_link(const std::string& link, long index) {
  auto after = [&](std::string_view scheme) -> std::optional<std::string> {
    if (!link.starts_with(scheme)) return std::nullopt;
    return link.substr(scheme.size());
  };
  auto marked_here = [&](const char* mark) {
    return index >= 0 && index < text->text_length() &&
           has_mark(text->attributed_string().attributes_at(index), mark);
  };
  if (auto rest = after("kelbrin-confirm:")) {
    if (!asking || index < asking->start || index >= asking->start + asking->length) return true;
    const auto parts = base::text::split(*rest, ":");
    if (parts[0] == "choice" && parts.size() > 1) {
      const long i = parse_index(parts[1]);
      if (i >= 0 && i < long(asking->choices.size()))
        unask(core::ConfirmAnswer(asking->choices[std::size_t(i)]));
      else
        unask(core::ConfirmAnswer(false));
    } else if (parts[0] == "yes") {
      unask(core::ConfirmAnswer(true));
    } else if (parts[0] == "always") {
      unask(core::ConfirmAnswer(std::string("always")));
    } else {
      unask(core::ConfirmAnswer(false));
    }
    return true;
  }
  if (auto rest = after("kelbrin-act:")) {
    if (marked_here(KelbrinControl)) act(*rest);
    return true;
  }
  if (auto rest = after("kelbrin-card:")) {
    if (marked_here(KelbrinControl)) card_button(parse_index(*rest));
    return true;
  }
  if (auto rest = after("kelbrin-task:")) {
    // Only a task page's own links act: one written into an answer is text the model chose.
    const auto colon = rest->find(':');
    if (marked_here(KelbrinTask) && colon != std::string::npos && task_link)
      task_link(rest->substr(0, colon), rest->substr(colon + 1));
    return true;
  }
  if (auto rest = after("kelbrin-used:")) {
    if (marked_here(KelbrinControl)) toggle_used(index, parse_index(*rest));
    return true;
  }
  // Only the web, mail and telephone addresses open elsewhere; any other scheme (a file, a
  // program's own) written into an answer does nothing.
  const std::string lower = base::text::lower(link);
  return std::none_of(std::begin(OPENED), std::end(OPENED),
                      [&](std::string_view scheme) { return lower.starts_with(scheme); });
}

}  // namespace ui

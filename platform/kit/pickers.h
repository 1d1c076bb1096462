#pragma once
// AppKit's choice controls: segmented controls (NSSegmentedControl) choosing one segment or
// any number of them, date and time pickers in the text-field style (NSDatePicker), and
// switches (NSSwitch). On the main thread only, as AppKit requires.
//
// The simulated Mac builds each segment and the switch as a button and the picker's value as a
// label inside the control, so pictures and the terminal screen show them (and the terminal's
// numbered keys press them) as any other buttons and labels.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/controls.h"

namespace platform {

class SegmentedControl : public View {
 public:
  enum class Tracking { SelectOne, SelectAny };
  static std::shared_ptr<SegmentedControl> make(Rect frame, std::vector<std::string> labels,
                                                Tracking tracking = Tracking::SelectOne);
  std::string class_name() const override { return "NSSegmentedControl"; }

  const std::vector<std::string>& labels() const { return labels_; }
  Tracking tracking() const { return tracking_; }
  long segment_count() const { return long(labels_.size()); }
  bool is_selected(long segment) const;
  // selectedSegment: the first chosen segment, -1 for none.
  long selected_segment() const;
  // setSelected:forSegment: (choosing one in a one-choice control drops the others).
  void set_selected(long segment, bool on);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // The segment's button, as drawn.
  std::shared_ptr<Button> segment_button(long segment) const;
  // The target's action, after the user changed the choice.
  std::function<void(SegmentedControl&)> action;
  // A click on the segment, as the user makes it.
  void sim_click_segment(long segment);

 protected:
  SegmentedControl() = default;

 private:
  void paint();
  std::vector<std::string> labels_;
  std::vector<bool> selected_;
  std::vector<std::shared_ptr<Button>> buttons_;
  Tracking tracking_ = Tracking::SelectOne;
  bool enabled_ = true;
};

class DatePicker : public View {
 public:
  // The elements the picker edits.
  enum class Elements { YearMonthDay, HourMinute };
  static std::shared_ptr<DatePicker> make(Rect frame, Elements elements);
  std::string class_name() const override { return "NSDatePicker"; }

  Elements elements() const { return elements_; }
  // dateValue, epoch seconds; shown in local time.
  double date_value() const { return date_; }
  void set_date_value(double epoch);
  // The label showing the value, for the font and colour the window gives it.
  std::shared_ptr<TextField> value_label() const { return label_; }
  bool calendar_popover = false;  // a calendar drops down from the field
  std::function<void(DatePicker&)> action;
  // The user typed or picked a new value.
  void sim_pick(double epoch);

 protected:
  DatePicker() = default;

 private:
  Elements elements_ = Elements::YearMonthDay;
  double date_ = 0;
  std::shared_ptr<TextField> label_;
};

// NSSwitch: on or off, flipped by a click.
class Switch : public Button {
 public:
  static std::shared_ptr<Switch> make(Rect frame);
  std::string class_name() const override { return "NSSwitch"; }
  bool on() const { return state == 1; }
  void set_on(bool on);
  // The target's action, after a click flipped it.
  std::function<void(Switch&)> changed;

 protected:
  Switch() = default;
};

}  // namespace platform

#pragma once
// AXUIElementCopyMultipleAttributeValues: several attributes of one element in one call, for
// readers that walk large trees (an application's menu bar of some hundreds of items).
#include <string>
#include <vector>

#include "platform/desktop/accessibility.h"

namespace platform::ax {

// The attributes' values in order; one the element cannot give leaves an empty value in its
// place. An error of the call itself (a stale element, an application that does not answer)
// gives no values.
Error copy_multiple_attribute_values(const Element& element,
                                     const std::vector<std::string>& attributes,
                                     std::vector<Value>& out);

}  // namespace platform::ax

#pragma once
// The text helpers of controls bound to variables, which the lists and the widget building
// share with the binding itself (binding.cpp).

#include <QString>
#include <string>
#include <string_view>

namespace platform::ui::detail {

std::string rtrim(std::string s);
std::string ltrim(std::string s);
QString capitalise_words(const QString& s);
bool numeric_picture(std::string_view picture);

} // namespace platform::ui::detail

#pragma once
// How controls turn values into text and typed text back into values: through the picture
// library (platform/format) unless a test or tool installs a codec of its own.

#include "platform/ui/description.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    virtual std::string format(std::string_view picture, const Value& value) const = 0;
    // Nothing when the text cannot be read through the picture. `target` is the kind of
    // the variable the value goes to (a date picture on a text field gives its digits).
    virtual std::optional<Value> deformat(std::string_view picture, std::string_view text,
                                          Variable::Kind target) const = 0;
    // Why deformat refuses the text, in words the operator can be shown; blank when it
    // takes it or has no words for it.
    virtual std::string refusal(std::string_view, std::string_view, Variable::Kind) const {
        return {};
    }
};

// Replaces the codec every window uses (null: the picture library's).
void set_picture_codec(std::shared_ptr<const PictureCodec> codec);
const PictureCodec& picture_codec();

// The width in characters a picture gives (@s20: 20), 0 when it gives none.
int picture_width(std::string_view picture);

} // namespace platform::ui

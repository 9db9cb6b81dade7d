#pragma once
// How controls turn values into text and typed text back into values. The program installs
// the picture library's codec at start; the built-in one knows only @S and @N, which is
// enough for windows that show plain text and counts.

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
    // Nothing when the text cannot be read through the picture.
    virtual std::optional<Value> deformat(std::string_view picture,
                                          std::string_view text) const = 0;
};

// Replaces the codec every window uses (null: the built-in one).
void set_picture_codec(std::shared_ptr<const PictureCodec> codec);
const PictureCodec& picture_codec();

// The width in characters a picture gives (@s20: 20), 0 when it gives none.
int picture_width(std::string_view picture);

} // namespace platform::ui

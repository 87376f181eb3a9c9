#pragma once
// The browser page's files as the lobby serves them: a request's path
// mapped to a file under the page's directory, and its media type. Only
// plain paths are served (letters, digits, '.', '-', '_' and '/' between
// names; no name starting with '.'), so no request reaches outside the
// directory or a hidden file.

#include <optional>
#include <string>
#include <string_view>

namespace lobby {

// The file under `directory` for the request target (query ignored), or
// nothing for a path that is not plain. "/" is "/index.html".
std::optional<std::string> page_file(const std::string& directory, std::string_view target);

// The media type for a file name, by its extension.
std::string_view media_type(std::string_view path);

}  // namespace lobby

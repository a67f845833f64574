/*
 * Holds query results as one property map per object index. Names are keyed with ASCII capitals
 * lowered: SetProperty lowers the wide name, and GetProperty widens and lowers the narrow name
 * byte by byte, so both reach the same key.
 */
#include "disks/wmi/wmi_query_result.h"

#include "base/path_text.h"

namespace Wmi {

namespace {

wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
}

// The narrow name widened byte by byte.
std::wstring PropertyKey(const std::string& name) {
    std::wstring key;
    key.reserve(name.size());
    for (char c : name) {
        // The unsigned char cast keeps bytes 0x80-0xFF from sign-extending, so each byte becomes
        // the code point of the same number.
        key.push_back(LowerAscii(static_cast<wchar_t>(static_cast<unsigned char>(c))));
    }
    return key;
}

}  // namespace

std::wstring LowerAsciiLetters(std::wstring text) {
    for (wchar_t& c : text) {
        c = LowerAscii(c);
    }
    return text;
}

void QueryResult::SetProperty(std::size_t object, const std::wstring& name,
                              const std::wstring& text) {
    if (objects_.size() <= object) {
        // Setting object 3 on an empty list resizes it to 4, leaving objects 0-2 as empty maps.
        objects_.resize(object + 1);
    }
    objects_[object][LowerAsciiLetters(name)] = text;
}

bool QueryResult::GetProperty(std::size_t object, const std::string& name,
                              std::wstring& text) const {
    if (object >= objects_.size()) {
        return false;
    }
    const auto found = objects_[object].find(PropertyKey(name));
    if (found == objects_[object].end()) {
        return false;
    }
    text = found->second;
    return true;
}

bool QueryResult::GetPropertyUtf8(std::size_t object, const std::string& name,
                                  std::string& text) const {
    std::wstring wide;
    if (!GetProperty(object, name, wide)) {
        return false;
    }
    // Conversion runs only after a successful look-up; on false, text is left as it was.
    text = WideToUtf8(wide);
    return true;
}

}  // namespace Wmi

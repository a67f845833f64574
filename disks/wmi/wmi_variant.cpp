/*
 * Writes Variant values as text, the way a wide string stream under the classic locale writes
 * them. VariantToText dispatches on the VARTYPE number and reads the stored content through
 * ContentOr. Helpers write DECIMAL and the two supported array kinds. Types it does not write
 * raise WmiException, named from kUnsupported when COM has a name for them.
 */
#include "disks/wmi/wmi_variant.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "disks/wmi/wmi_exception.h"
#include "disks/wmi/wmi_names.h"

namespace Wmi {

namespace {

// The types COM names that this layer does not turn into text.
constexpr Named<VarType> kUnsupported[] = {
    {kVtCy, "VT_CY"},
    {kVtDate, "VT_DATE"},
    {kVtDispatch, "VT_DISPATCH"},
    {kVtError, "VT_ERROR"},
    {kVtVariant, "VT_VARIANT"},
    {kVtUnknown, "VT_UNKNOWN"},
    {kVtHresult, "VT_HRESULT"},
    {kVtPtr, "VT_PTR"},
    {kVtSafeArray, "VT_SAFEARRAY"},
    {kVtCArray, "VT_CARRAY"},
    {kVtUserDefined, "VT_USERDEFINED"},
    {kVtLpstr, "VT_LPSTR"},
    {kVtLpwstr, "VT_LPWSTR"},
    {kVtRecord, "VT_RECORD"},
    {kVtIntPtr, "VT_INT_PTR"},
    {kVtUintPtr, "VT_UINT_PTR"},
};

template <typename T>
T ContentOr(const Variant& value, T fallback) {
    // When the stored kind does not match T, as with OfType(kVtI4), the fallback is written
    // instead, so that value prints as 0.
    const T* content = value.Content<T>();
    return content != nullptr ? *content : fallback;
}

// The digits of a DECIMAL's 96-bit integer with the decimal point scale
// digits from the right.
std::wstring DecimalText(const Decimal& value) {
    // Most significant word first, so the long division below runs from the top.
    std::uint32_t words[3] = {value.high, static_cast<std::uint32_t>(value.low >> 32),
                              static_cast<std::uint32_t>(value.low)};
    std::wstring digits;
    // Each pass divides the 96-bit number by 10 and pushes the remainder, so digits come out least
    // significant first; zero yields none.
    while (words[0] != 0 || words[1] != 0 || words[2] != 0) {
        std::uint64_t remainder = 0;
        for (std::uint32_t& word : words) {
            // remainder is below 10 and word below 2^32, so current fits in 64 bits.
            const std::uint64_t current = (remainder << 32) | word;
            word = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
        }
        digits.push_back(static_cast<wchar_t>(L'0' + remainder));
    }
    // Pads to scale+1 digits so one digit precedes the point. Example: 5 with scale 2 gives "5",
    // padded to "500", reversed to "005", then "0.05".
    while (digits.size() <= value.scale) {
        digits.push_back(L'0');
    }
    std::reverse(digits.begin(), digits.end());
    if (value.scale > 0) {
        digits.insert(digits.end() - value.scale, L'.');
    }
    return (value.negative ? L"-" : L"") + digits;
}

// "[" elements "]"; an element that cannot be read adds nothing, but the
// separator after it is still written.
template <typename T, typename Write>
void WriteArray(std::wostream& out, const SafeArray<T>& array, Write write) {
    out << L'[';
    // For an empty array UpperBound is LowerBound-1, so the loop does not run and "[]" is written.
    for (std::int64_t i = array.LowerBound(); i <= array.UpperBound(); ++i) {
        T element{};
        if (!Failed(array.GetElement(i, element))) {
            write(element);
        }
        // The separator depends only on the index, so an unreadable middle element gives "1,,3".
        if (i != array.UpperBound()) {
            out << L',';
        }
    }
    out << L']';
}

}  // namespace

std::wstring VariantToText(const Variant& value) {
    std::wostringstream out;
    // The classic locale keeps grouping and the decimal mark independent of the global locale.
    out.imbue(std::locale::classic());
    const VarType type = value.Type();
    switch (type) {
        case kVtEmpty:
        case kVtVoid:
        // VT_BYREF alone writes empty text; combined with another type it falls to default.
        case kVtByRef:
            break;
        case kVtNull:
            out << L"NULL";
            break;
        case kVtI2:
        case kVtI4:
        case kVtInt:
        case kVtI8:
            // The factories store every signed integer type as int64_t, so one read covers them
            // all.
            out << ContentOr<std::int64_t>(value, 0);
            break;
        case kVtUi1:
        case kVtUi2:
        case kVtUi4:
        case kVtUint:
        case kVtUi8:
            out << ContentOr<std::uint64_t>(value, 0);
            break;
        case kVtI1:
            // The byte itself, widened as Latin-1 would be.
            out << static_cast<wchar_t>(
                static_cast<unsigned char>(ContentOr<std::int64_t>(value, 0)));
            break;
        case kVtR4:
        case kVtR8:
            // R4 is stored widened to double, so both use the stream's default float format.
            out << ContentOr<double>(value, 0.0);
            break;
        case kVtBstr: {
            const std::wstring text = ContentOr<std::wstring>(value, L"");
            // With no NUL, find returns npos and substr keeps the whole string.
            out << text.substr(0, text.find(L'\0'));
            break;
        }
        case kVtBool:
            out << (ContentOr<std::int64_t>(value, 0) != 0 ? L"true" : L"false");
            break;
        case kVtDecimal:
            out << DecimalText(ContentOr<Decimal>(value, Decimal{}));
            break;
        case kVtArray | kVtI4:
            WriteArray(
                out, ContentOr<SafeArray<std::int32_t>>(value, {}),
                [&out](std::int32_t element) { out << static_cast<std::uint32_t>(element); });
            break;
        case kVtArray | kVtBstr:
            WriteArray(out, ContentOr<SafeArray<std::wstring>>(value, {}),
                       [&out](const std::wstring& element) {
                           out << L'"' << EscapeQuotes(element) << L'"';
                       });
            break;
        default: {
            if (const char* name = NameIn(kUnsupported, type)) {
                // The VARTYPE itself becomes the exception's code.
                throw WmiException{std::string("Data type not yet supported: ") + name, type};
            }
            throw WmiException{"Unknown data type", type};
        }
    }
    return out.str();
}

std::wstring EscapeQuotes(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'"') {
            escaped += L'\\';
        }
        escaped += c;
    }
    return escaped;
}

}  // namespace Wmi

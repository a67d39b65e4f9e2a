/*
 * Saves, restores, clears and prints the members of a value object through the property list its
 * descendant returns. Each property holds a pointer to the real member, so Load and Clear write
 * straight into the object. Store and Load walk the same list and advance by PropSize, which makes
 * the order and sizes of Properties() the record layout. Nested objects are handled by recursion
 * and take their place inline, without a header of their own. Fields joins names, kinds and texts
 * for display.
 */
#include "library/ui/MessageValues.h"

#include "library/Fce32.h"
#include <cstdio>
#include <cstring>

namespace {

int PropSize(const TMessageValueProp& p)
{
    switch (p.Kind) {
    case TValueKind::Integer:
    case TValueKind::Character:
    case TValueKind::Float:
    case TValueKind::Int64:
        return p.Size;
    case TValueKind::ShortString:
        // One extra byte holds the length in front of the characters. As it is a single byte, the
        // maximum length must not exceed 255.
        return p.Size + 1;
    case TValueKind::Nested:
        return p.Nested->RecordSize();
    case TValueKind::Other:
        break;
    }
    // Properties of kind Other take no room in the record and are passed over by the other methods
    // as well.
    return 0;
}

std::int64_t IntValue(const TMessageValueProp& p)
{
    switch (p.Size) {
    // The signed types extend the sign, so a one-byte FF gives -1 and not 255.
    case 1: return *static_cast<std::int8_t*>(p.Data);
    case 2: return *static_cast<std::int16_t*>(p.Data);
    default: return *static_cast<std::int32_t*>(p.Data);
    }
}

// The stored properties in record order, nested objects flattened.
void CollectLeaves(TMessageValues& v, std::vector<TMessageValueProp>& leaves)
{
    for (const TMessageValueProp& p : v.Properties()) {
        // The kinds left out and the order must agree with Texts(), since Fields() pairs the two
        // lists by index.
        if (p.Kind == TValueKind::Nested)
            CollectLeaves(*p.Nested, leaves);
        else if (p.Kind != TValueKind::Other)
            leaves.push_back(p);
    }
}

} // namespace

int TMessageValues::RecordSize()
{
    int size = 0;
    for (const TMessageValueProp& p : Properties())
        size += PropSize(p);
    return size;
}

// The caller provides at least RecordSize() bytes. Values are packed without padding, so they may
// lie at unaligned addresses and are copied as bytes.
void TMessageValues::Store(std::uint8_t* dst)
{
    for (const TMessageValueProp& p : Properties()) {
        switch (p.Kind) {
        case TValueKind::Integer:
        case TValueKind::Character:
        case TValueKind::Int64:
            std::memcpy(dst, p.Data, std::size_t(p.Size));
            break;
        case TValueKind::Float:
            std::memcpy(dst, p.Data, 10);   // the 80-bit extended value
            break;
        case TValueKind::ShortString: {
            const std::string& s = *static_cast<std::string*>(p.Data);
            // Longer strings are cut to the maximum. With a maximum of 5, "abc" is written as 3,
            // a, b, c, 0, 0: six bytes, as PropSize says. Zeroing the tail keeps old buffer
            // contents out of the record.
            const std::size_t len = std::min<std::size_t>(s.size(), std::size_t(p.Size));
            dst[0] = std::uint8_t(len);
            std::memset(dst + 1, 0, std::size_t(p.Size));
            std::memcpy(dst + 1, s.data(), len);
            break;
        }
        case TValueKind::Nested:
            p.Nested->Store(dst);
            break;
        case TValueKind::Other:
            break;
        }
        dst += PropSize(p);
    }
}

// Reads the layout Store writes. Changing the order, size or kind of a property makes records
// stored earlier read differently.
void TMessageValues::Load(const std::uint8_t* src)
{
    for (const TMessageValueProp& p : Properties()) {
        switch (p.Kind) {
        case TValueKind::Integer:
        case TValueKind::Character:
        case TValueKind::Int64:
            std::memcpy(p.Data, src, std::size_t(p.Size));
            break;
        case TValueKind::Float: {
            // Only ten bytes come from the record while a long double usually takes more in
            // memory, so the value goes through a zeroed local.
            long double v = 0;
            std::memcpy(&v, src, 10);
            *static_cast<long double*>(p.Data) = v;
            break;
        }
        case TValueKind::ShortString:
            // The leading byte gives the length, so the zero padding added by Store does not
            // become part of the string.
            static_cast<std::string*>(p.Data)->assign(reinterpret_cast<const char*>(src) + 1, src[0]);
            break;
        case TValueKind::Nested:
            p.Nested->Load(src);
            break;
        case TValueKind::Other:
            break;
        }
        src += PropSize(p);
    }
}

void TMessageValues::Clear()
{
    // The members are reset through their pointers; strings become empty and nested objects clear
    // themselves.
    for (const TMessageValueProp& p : Properties()) {
        switch (p.Kind) {
        case TValueKind::Integer:
        case TValueKind::Character:
        case TValueKind::Int64:
            std::memset(p.Data, 0, std::size_t(p.Size));
            break;
        case TValueKind::Float:
            *static_cast<long double*>(p.Data) = 0;
            break;
        case TValueKind::ShortString:
            static_cast<std::string*>(p.Data)->clear();
            break;
        case TValueKind::Nested:
            p.Nested->Clear();
            break;
        case TValueKind::Other:
            break;
        }
    }
}

std::vector<std::string> TMessageValues::Names()
{
    std::vector<std::string> names;
    for (const TMessageValueProp& p : Properties()) {
        if (p.Kind == TValueKind::Nested) {
            // Only the names inside the nested object are listed; the name given to the object
            // itself does not appear.
            for (const std::string& n : p.Nested->Names())
                names.push_back(n);
        } else if (p.Kind != TValueKind::Other) {
            names.push_back(p.Name);
        }
    }
    return names;
}

std::vector<std::string> TMessageValues::Texts(char decimalSeparator)
{
    std::vector<std::string> texts;
    for (const TMessageValueProp& p : Properties()) {
        switch (p.Kind) {
        case TValueKind::Integer:
            // Day numbers and time values stay numbers here; the log view
            // writes them as dates and times of day.
            texts.push_back(std::to_string(IntValue(p)));
            break;
        case TValueKind::Character: {
            char buf[4];
            // Written as hexadecimal, so 'A' gives $41 and control characters stay visible. Going
            // through unsigned char keeps the result at two digits, which with the $ and the end
            // mark fills the four bytes.
            std::snprintf(buf, sizeof buf, "$%02X", unsigned(*static_cast<unsigned char*>(p.Data)));
            texts.emplace_back(buf);
            break;
        }
        case TValueKind::Float:
            texts.push_back(FloatToStrFSep(ffFixed, 15, 4, *static_cast<long double*>(p.Data), decimalSeparator));
            break;
        case TValueKind::ShortString:
            texts.push_back(*static_cast<std::string*>(p.Data));
            break;
        case TValueKind::Int64:
            texts.push_back(std::to_string(*static_cast<std::int64_t*>(p.Data)));
            break;
        case TValueKind::Nested:
            for (const std::string& t : p.Nested->Texts(decimalSeparator))
                texts.push_back(t);
            break;
        case TValueKind::Other:
            break;
        }
    }
    return texts;
}

std::vector<TMessageValueField> TMessageValues::Fields(char decimalSeparator)
{
    std::vector<TMessageValueProp> leaves;
    CollectLeaves(*this, leaves);
    // Entry i of both lists describes the same property, because both flatten nested objects in
    // the same order. A new kind has to be added to both or the names shift against the texts.
    const std::vector<std::string> texts = Texts(decimalSeparator);
    std::vector<TMessageValueField> fields;
    for (std::size_t i = 0; i < leaves.size() && i < texts.size(); ++i)
        fields.push_back({leaves[i].Name, texts[i], leaves[i].Kind, leaves[i].Meaning});
    return fields;
}

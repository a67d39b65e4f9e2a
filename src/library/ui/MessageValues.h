#pragma once
// Value objects whose listed properties are stored in a message-log record and
// shown as text. A descendant lists its properties in Properties().
#include <cstdint>
#include <string>
#include <vector>

class TMessageValues;

enum class TValueKind { Integer, Character, Float, ShortString, Int64, Nested, Other };
enum class TIntegerMeaning { Plain, LogDate, LogTime };

struct TMessageValueProp {
    std::string Name;
    TValueKind Kind = TValueKind::Other;
    void* Data = nullptr;
    int Size = 0;               // Integer: 1, 2 or 4 bytes; ShortString: maximum length
    TIntegerMeaning Meaning = TIntegerMeaning::Plain;
    TMessageValues* Nested = nullptr;
};

// One stored property as text, with what it stands for.
struct TMessageValueField {
    std::string Name;
    std::string Text;
    TValueKind Kind = TValueKind::Other;
    TIntegerMeaning Meaning = TIntegerMeaning::Plain;
};

class TMessageValues {
public:
    virtual ~TMessageValues() = default;
    virtual std::vector<TMessageValueProp> Properties() = 0;

    // Bytes that the properties take in a record.
    int RecordSize();
    void Store(std::uint8_t* dst);
    void Load(const std::uint8_t* src);
    void Clear();
    std::vector<std::string> Names();
    std::vector<std::string> Texts(char decimalSeparator);
    // Names and texts together, nested objects flattened as in Names().
    std::vector<TMessageValueField> Fields(char decimalSeparator);

protected:
    static TMessageValueProp Int8(const char* name, std::int8_t& v) { return {name, TValueKind::Integer, &v, 1}; }
    static TMessageValueProp Int16(const char* name, std::int16_t& v) { return {name, TValueKind::Integer, &v, 2}; }
    static TMessageValueProp Int32(const char* name, std::int32_t& v) { return {name, TValueKind::Integer, &v, 4}; }
    static TMessageValueProp LogDate(const char* name, std::int32_t& v)
    {
        return {name, TValueKind::Integer, &v, 4, TIntegerMeaning::LogDate};
    }
    static TMessageValueProp LogTime(const char* name, std::int32_t& v)
    {
        return {name, TValueKind::Integer, &v, 4, TIntegerMeaning::LogTime};
    }
    static TMessageValueProp Char(const char* name, char& v) { return {name, TValueKind::Character, &v, 1}; }
    static TMessageValueProp Float(const char* name, long double& v) { return {name, TValueKind::Float, &v, 10}; }
    static TMessageValueProp ShortStr(const char* name, std::string& v, int maxLength)
    {
        return {name, TValueKind::ShortString, &v, maxLength};
    }
    static TMessageValueProp Int64(const char* name, std::int64_t& v) { return {name, TValueKind::Int64, &v, 8}; }
    static TMessageValueProp Object(const char* name, TMessageValues& v)
    {
        return {name, TValueKind::Nested, nullptr, 0, TIntegerMeaning::Plain, &v};
    }
};

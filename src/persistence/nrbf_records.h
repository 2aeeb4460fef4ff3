#pragma once
// The numbers of the binary object stream format (MS-NRBF), shared by the reader and the writer so the two
// can never disagree about what a byte means. Each table sits in its own namespace, so the same word (String,
// say) can name a record, a member type and a primitive without clashing, and the values still convert to
// the plain bytes that the stream holds.
#include <cstdint>

namespace DataManager::Nrbf {

// The first byte of every record.
namespace RecordType {
enum Value : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};
}  // namespace RecordType

// How a class member or an array element is typed, and so what extra type information follows.
namespace BinaryType {
enum Value : std::uint8_t {
    Primitive = 0,  // followed by a primitive type
    String = 1,
    Object = 2,
    SystemClass = 3,  // followed by the class name
    Class = 4,        // followed by the class name and its library id
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,  // followed by a primitive type
};
}  // namespace BinaryType

namespace PrimitiveType {
enum Value : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    // 4 is unused
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};
inline constexpr bool IsKnown(std::uint8_t p) {
    return p >= Boolean && p <= String && p != 4;
}
}  // namespace PrimitiveType

// Array shapes of a BinaryArray record; the ones at Offset and above carry lower bounds.
namespace ArrayShape {
enum Value : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};
}  // namespace ArrayShape

}  // namespace DataManager::Nrbf

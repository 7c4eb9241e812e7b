// Text of any bytes as the character data of an XML document: the file stays
// well-formed whatever a listing's title holds.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// `bytes` with & < > " written as entity references; every control byte below
// 0x20, and every byte that does not begin a well-formed UTF-8 sequence of an
// XML character (stray or cut-off sequences, overlong forms, surrogates,
// U+FFFE, U+FFFF), replaced by U+FFFD; the rest copied as it is.
std::string xmlText(std::string_view bytes);

} // namespace zk

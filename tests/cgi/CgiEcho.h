// A CGI script that prints what it receives, for the tests that compare
// requests: the request variables, and the body as hexadecimal so that every
// byte can be compared.
#pragma once

#include <string>

namespace vt {

inline const char kEchoScript[] =
    "#!/usr/bin/perl\n"
    "binmode STDIN; binmode STDOUT;\n"
    "my $body = ''; read(STDIN, $body, $ENV{CONTENT_LENGTH} || 0);\n"
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
    "print \"METHOD=$ENV{REQUEST_METHOD}\\nTYPE=$ENV{CONTENT_TYPE}\\nLENGTH=$ENV{CONTENT_LENGTH}\\n\";\n"
    "print \"QUERY=$ENV{QUERY_STRING}\\nBODY=\", unpack('H*', $body), \"\\n\";\n";

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}   // namespace vt

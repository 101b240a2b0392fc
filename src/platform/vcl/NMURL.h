// The URL component: a text goes in, its URL-encoded or URL-decoded form comes
// out. Encoding keeps the digits and the ASCII letters, turns a blank into "+"
// and every other byte into "%" and two upper-case hexadecimal digits;
// decoding reverses it ("+" is a blank, "%XX" the byte it names). A text that
// cannot be decoded (a "%" without two hexadecimal digits after it) comes back
// unchanged. Plain C++: the query editor and the editing commands share it.
#pragma once

#include <string>

#include "platform/vcl/System.h"

class TNMURL : public TObject {
public:
    const std::string& InputString() const { return input_; }
    void SetInputString(const std::string& s) { input_ = s; }
    std::string Encode() const { return UrlEncode(input_); }
    std::string Decode() const { return UrlDecode(input_); }

    static std::string UrlEncode(const std::string& text);
    static std::string UrlDecode(const std::string& text);

private:
    std::string input_;
};

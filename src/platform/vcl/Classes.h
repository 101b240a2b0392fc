// String lists: the class library's line container.
#pragma once

#include "platform/vcl/System.h"

class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const;
    int Add(const std::string& s) {
        items_.push_back(s);
        return Count() - 1;
    }
    void Insert(int i, const std::string& s);
    void Delete(int i);
    void Clear() { items_.clear(); }
    int IndexOf(const std::string& s) const;   // exact, case-sensitive
    // The lines joined, each followed by the line break (CR LF unless set).
    std::string Text() const;
    void SetLineBreak(const std::string& lineBreak) { lineBreak_ = lineBreak; }
    // Splits at CR LF, LF or CR; a final line end adds no empty line.
    void SetText(const std::string& text);
    void LoadFromFile(const std::string& path);   // throws EFOpenError
    void SaveToFile(const std::string& path) const;
    void SaveToScratchFile(const std::string& path) const;   // SaveScratchFileBytes
    void Assign(const TStringList& other) { items_ = other.items_; }
    const std::vector<std::string>& Lines() const { return items_; }
    std::vector<std::string>& Lines() { return items_; }

private:
    std::vector<std::string> items_;
    std::string lineBreak_ = "\r\n";
};

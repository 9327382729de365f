/*
 * Reads names, lists and numbers out of text. Trim and Split return views into the caller's
 * characters, so that text must outlive them. The number readers skip no blanks, so padded text
 * needs Trim first; on failure they return false and leave Out as it was.
 */
#include "../name_spelling.h"
#include "text.h"

#include <charconv>

namespace tessary::paint::text {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view s, char Sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(Sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

bool ParseInt(std::string_view s, int32_t* Out) {
    if (s.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so v never overflows 64 bits however long the text. 2147483648
        // itself passes here because "-2147483648" is valid; without the minus the range check
        // below refuses it.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *Out = static_cast<int32_t>(v);
    return true;
}

bool ParseNumber(std::string_view s, double* Out) {
    if (s.empty() || s.size() > 40) return false;
    // The form is checked by hand first, since from_chars would also take "1e5", "inf" and "nan".
    // ".5" and "5." pass; "." has no digit and fails.
    std::size_t i = 0, digits = 0;
    if (s[0] == '+' || s[0] == '-') i = 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    }
    if (digits == 0 || i != s.size()) return false;
    // from_chars reads a minus sign but not a plus, so the plus is stepped over.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, s.data() + s.size(), *Out);  // not the locale's
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string NormalizeName(std::string_view s) { return tessary::NormalizeName(Trim(s)); }

}  // namespace tessary::paint::text

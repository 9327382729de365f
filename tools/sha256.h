// SHA-256 (FIPS 180-4), for the style digest batch keeps beside each output.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessary::cli {

class Sha256 {
public:
    Sha256();
    void Add(std::span<const uint8_t> Bytes);
    void Add(std::string_view Text) { Add(std::span(reinterpret_cast<const uint8_t*>(Text.data()), Text.size())); }
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string Hex();

private:
    void Block(const uint8_t* Data);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    uint64_t length_ = 0;  // bytes added
};

}  // namespace tessary::cli

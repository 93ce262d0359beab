#pragma once
// Encipherment of table files. An enciphered table uses Blowfish in CBC mode
// with a zero initial vector, keyed with the 16-byte MD5 digest of the table
// password. Every unit (the field definition block, a record slot, an index
// header, definition block or page, a BLOB header or block) is enciphered on
// its own: the chaining restarts with each call. Only whole 8-byte blocks are
// enciphered; a remainder shorter than 8 bytes stays plain.
//
// The data header stays plain; its Digest field is the password's MD5 digest
// enciphered with the same key, and a password is accepted when deciphering
// Digest with it gives back its own MD5 digest.
//
// Passwords are secrets: nothing here logs or keeps them; the key schedule is
// wiped when the object goes away. A cipher object is immutable after
// construction and may be shared between threads.

#include <nettle/blowfish.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "db/engine/core/Md5.h"

namespace cairn {

class TTableCipher {
public:
    explicit TTableCipher(std::string_view password);
    ~TTableCipher();
    TTableCipher(const TTableCipher&) = delete;
    TTableCipher& operator=(const TTableCipher&) = delete;

    void Encipher(std::span<std::uint8_t> unit) const;
    void Decipher(std::span<std::uint8_t> unit) const;

    // The check value stored in the data header's Digest field.
    TMd5Digest PasswordDigest() const;
    bool MatchesDigest(const TMd5Digest& digest) const;

private:
    blowfish_ctx FContext;
    TMd5Digest FKey;
};

}  // namespace cairn

#pragma once
// A self-signed certificate for 127.0.0.1 and its key, made once per test
// process with the openssl command (Debian's openssl package) and kept only
// in a temporary folder: for test servers on loopback, never for the product.

#include <QSslCertificate>
#include <QSslKey>

namespace harrowmark::app::test {

struct TTestCertificate {
    QSslCertificate Certificate;
    QSslKey Key;
};

// Raises std::runtime_error when openssl is missing or fails.
const TTestCertificate& TestCertificate();

}  // namespace harrowmark::app::test

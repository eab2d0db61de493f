#pragma once
#include <string>
#include <vector>

namespace httptest {

// Runs a program (no shell) and answers its exit status, -1 when it could not run.
int runProgram(const std::vector<std::string>& argv);

// A test CA and a server certificate for 127.0.0.1 and localhost, made with
// openssl into `folder`.
struct TestCertificates {
    std::string caCert, serverCert, serverKey;
    bool make(const std::string& folder);
};

} // namespace httptest

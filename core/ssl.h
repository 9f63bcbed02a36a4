// TLS libraries. The program links the system's OpenSSL (libssl.so.3 and
// libcrypto.so.3) so that it gets the distribution's security fixes; no
// build carries private copies to unpack.
#pragma once

// Whether TLS is ready. With Debug it writes "SSL is loaded" and the loaded
// files as "SSLLib: " and "SSLUtil: " lines, or "SSL is not loaded: " and the
// reason.
bool LoadSSL(bool Debug = false);

// The start-up step "Extract OpenSSL" (stage 2) and the "extractopenssl"
// option: there are no embedded libraries, so it writes no file or setting.
void ExtractOpenSSL();

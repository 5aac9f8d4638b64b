#pragma once

#include "Broker_Settings.h"

#include <QString>

#include <memory>
#include <string>

struct evp_pkey_st;
struct ssl_ctx_st;
struct ssl_st;
struct x509_st;
struct x509_store_ctx_st;

// The TLS side of the broker's connection, made once from the settings: the broker's
// certificate checked against CA_File and against the host name the site wrote (the link
// connects to an address it looked up itself), the client's certificate where there is one.
class Tls_Context {
public:
    // Before OpenSSL's first use, here or by libmosquitto: OpenSSL is never torn down at the
    // exit. Its exit handler frees what a thread still ending may use (a fault seen under
    // Wine after a refused key, in a thread of its own); the system frees it all anyway.
    static void Keep_OpenSSL_To_The_End();

    // Null and a message naming the file and key where a file holds nothing OpenSSL can use.
    static std::unique_ptr<Tls_Context> Make(const QString& Controller_File,
                                             const Broker_Settings& Settings, QString& Error);
    ~Tls_Context();
    Tls_Context(const Tls_Context&) = delete;
    Tls_Context& operator=(const Tls_Context&) = delete;

    ssl_ctx_st* Get() const { return Context_; }
    // Why the broker's certificate was last refused ("" where it was not), and forgets it.
    std::string Take_Refusal();
    // Whether a broker asked for a client certificate, none being set, since last taken.
    bool Take_Certificate_Asked();

private:
    Tls_Context() = default;
    static int Verify(int Ok, x509_store_ctx_st* Store);
    static int No_Certificate(ssl_st* Ssl, x509_st** Certificate, evp_pkey_st** Key);

    ssl_ctx_st* Context_ = nullptr;
    std::string Refusal_;
    bool Certificate_Asked_ = false;
};

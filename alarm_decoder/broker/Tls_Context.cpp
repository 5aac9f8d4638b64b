#include "Tls_Context.h"

#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <utility>

namespace {
QString OpenSSL_Reason() {
    const unsigned long Code = ERR_get_error();
    ERR_clear_error();
    if (Code == 0)
        return QStringLiteral("no reason given");
    char Text[256];
    ERR_error_string_n(Code, Text, sizeof Text);
    return QString::fromLatin1(Text);
}
} // namespace

void Tls_Context::Keep_OpenSSL_To_The_End() { OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr); }

std::unique_ptr<Tls_Context> Tls_Context::Make(const QString& Controller_File,
                                               const Broker_Settings& Settings, QString& Error) {
    Keep_OpenSSL_To_The_End();
    std::unique_ptr<Tls_Context> Made(new Tls_Context);
    Made->Context_ = SSL_CTX_new(TLS_client_method());
    const auto Fail = [&](const char* Key, const QString& File) {
        Error = QStringLiteral("%1: [MQTT] %2 names %3, which OpenSSL cannot use: %4")
                    .arg(Controller_File, QLatin1String(Key), File, OpenSSL_Reason());
        return nullptr;
    };
    if (Made->Context_ == nullptr) {
        Error = QStringLiteral("%1: [MQTT] CA_File: no TLS context: %2")
                    .arg(Controller_File, OpenSSL_Reason());
        return nullptr;
    }
    SSL_CTX* Context = Made->Context_;
    SSL_CTX_set_min_proto_version(Context, TLS1_2_VERSION);
    SSL_CTX_set_app_data(Context, Made.get());
    const QByteArray Ca = Settings.CA_File.toLocal8Bit();
    if (SSL_CTX_load_verify_locations(Context, Ca.constData(), nullptr) != 1)
        return Fail("CA_File", Settings.CA_File);
    SSL_CTX_set_verify(Context, SSL_VERIFY_PEER, &Tls_Context::Verify);
    X509_VERIFY_PARAM* Check = SSL_CTX_get0_param(Context);
    X509_VERIFY_PARAM_set_hostflags(Check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const QByteArray Host = Settings.Host.toUtf8();
    const bool Address = !QHostAddress(Settings.Host).isNull();
    if ((Address ? X509_VERIFY_PARAM_set1_ip_asc(Check, Host.constData())
                 : X509_VERIFY_PARAM_set1_host(Check, Host.constData(), 0)) != 1)
        return Fail("CA_File", Settings.CA_File);
    // An encrypted key is refused, never asked for on a terminal that a service does not have.
    SSL_CTX_set_default_passwd_cb(Context, [](char*, int, int, void*) { return 0; });
    if (!Settings.Cert_File.isEmpty()) {
        const QByteArray Cert = Settings.Cert_File.toLocal8Bit();
        const QByteArray Key = Settings.Key_File.toLocal8Bit();
        if (SSL_CTX_use_certificate_chain_file(Context, Cert.constData()) != 1)
            return Fail("Cert_File", Settings.Cert_File);
        if (SSL_CTX_use_PrivateKey_file(Context, Key.constData(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(Context) != 1)
            return Fail("Key_File", Settings.Key_File);
    } else {
        // Called only where a broker asks for a certificate: noted, so that its closing the
        // connection then is told for what it is.
        SSL_CTX_set_client_cert_cb(Context, &Tls_Context::No_Certificate);
    }
    return Made;
}

Tls_Context::~Tls_Context() { SSL_CTX_free(Context_); }

int Tls_Context::Verify(int Ok, X509_STORE_CTX* Store) {
    if (Ok == 1)
        return Ok;
    const auto* Ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(Store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* Self = Ssl != nullptr
                     ? static_cast<Tls_Context*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(Ssl)))
                     : nullptr;
    if (Self != nullptr && Self->Refusal_.empty())
        Self->Refusal_ = X509_verify_cert_error_string(X509_STORE_CTX_get_error(Store));
    return Ok;
}

int Tls_Context::No_Certificate(SSL* Ssl, X509**, EVP_PKEY**) {
    if (auto* Self = static_cast<Tls_Context*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(Ssl))))
        Self->Certificate_Asked_ = true;
    return 0; // none: the handshake goes on without one
}

bool Tls_Context::Take_Certificate_Asked() { return std::exchange(Certificate_Asked_, false); }

std::string Tls_Context::Take_Refusal() {
    std::string Refusal;
    Refusal.swap(Refusal_);
    return Refusal;
}

#pragma once
// A TLS server for tests on 127.0.0.1 (a port the system picks) whose
// certificate is made at start and signed by itself, for the name
// "127.0.0.1": a client that verifies certificates must refuse it. A
// handshake that completes anyway is counted and answered with a fixed
// "200 OK". One connection at a time, on its own thread; the destructor
// stops it. Needs OpenSSL (libssl).

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"

namespace loopback_http
{

class TlsServer
{
public:
    TlsServer()
    {
        m_Key = EVP_EC_gen("P-256");
        m_Certificate = X509_new();
        X509_set_version(m_Certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_Certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_Certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(m_Certificate), 3600);
        X509_set_pubkey(m_Certificate, m_Key);
        X509_NAME* name = X509_get_subject_name(m_Certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(m_Certificate, name);
        X509_sign(m_Certificate, m_Key, EVP_sha256());
        m_Context = SSL_CTX_new(TLS_server_method());
        if (m_Context == nullptr || SSL_CTX_use_certificate(m_Context, m_Certificate) != 1 ||
            SSL_CTX_use_PrivateKey(m_Context, m_Key) != 1)
        {
            ADD_FAILURE() << "the TLS server could not be set up";
            return;
        }

        m_Listener = ListenOnLoopback(8, m_Port);
        if (m_Listener >= 0)
            m_Thread = std::thread([this] { Serve(); });
    }
    ~TlsServer()
    {
        if (m_Listener >= 0)
            shutdown(m_Listener, SHUT_RDWR);
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            close(m_Listener);
        SSL_CTX_free(m_Context);
        X509_free(m_Certificate);
        EVP_PKEY_free(m_Key);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_Port) + path; }
    // The certificate in PEM form: a client that trusts it as an authority
    // accepts this server.
    std::string CertificatePem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, m_Certificate);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        std::string pem(data, size_t(length));
        BIO_free(bio);
        return pem;
    }
    // Handshakes a client completed (it accepted the certificate).
    int Handshakes() const { return m_Handshakes.load(); }

private:
    void Serve()
    {
        for (;;)
        {
            const int client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            SSL* ssl = SSL_new(m_Context);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1)
            {
                ++m_Handshakes;
                char request[16384];
                SSL_read(ssl, request, sizeof request);
                const char* answer = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\ntrusted";
                SSL_write(ssl, answer, int(std::strlen(answer)));
                SSL_shutdown(ssl);
            }
            ERR_clear_error();
            SSL_free(ssl);
            close(client);
        }
    }

    EVP_PKEY* m_Key = nullptr;
    X509* m_Certificate = nullptr;
    SSL_CTX* m_Context = nullptr;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<int> m_Handshakes{0};
    std::thread m_Thread;
};

}  // namespace loopback_http

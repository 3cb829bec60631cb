#pragma once

#include <QString>

// Types and constants only: the functions come through CurlFunctions.
#include <curl/curl.h>

// The libcurl functions cFTP calls, taken from the library when the first
// transfer needs them. Linking libcurl would load it and the two dozen
// libraries it brings (TLS, Kerberos, LDAP, SSH, ...) at every start of the
// window, for a client that most runs never use.
struct CurlFunctions
{
    CURLcode (*global_init)(long flags) = nullptr;
    void (*global_cleanup)() = nullptr;
    CURL *(*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL *handle) = nullptr;
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *handle) = nullptr;
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...) = nullptr;
    const char *(*easy_strerror)(CURLcode code) = nullptr;
    curl_slist *(*slist_append)(curl_slist *list, const char *text) = nullptr;
    void (*slist_free_all)(curl_slist *list) = nullptr;
};

// The library of Debian's libcurl4 package.
inline const QString CurlLibraryFile = QStringLiteral("libcurl.so.4");

// The functions of the library file (a bare file name is looked up as the
// dynamic loader does). The library is opened once per process and stays
// loaded; a file that cannot be opened or lacks one of the functions gives
// null and the reason in *error, and is tried again on the next call.
const CurlFunctions *Curl_functions(const QString &libraryFile, QString *error);

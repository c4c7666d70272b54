// libcurl, loaded the first time the program parses a URL or sends a request.
//
// Linked directly, libcurl maps itself and the thirty-odd libraries it needs
// (GnuTLS, Kerberos, LDAP, SSH, IDN, ...) before main, which is most of the
// program's start-up time, although a start serves the page long before it
// reaches an outside service. So the program links these definitions of the
// curl functions that src/net calls instead of the library: the first call
// loads libcurl (dlopen, by the name of its ABI) and every call forwards to
// it. A curl function that src/net starts to use needs its forwarder here;
// until it has one, the program does not link.
//
// When libcurl cannot be loaded, the reason is printed once and every
// function answers its own failure: no handle, CURLE_FAILED_INIT, or
// CURLUE_OUT_OF_MEMORY for the URL parser, which has no better code.
//
// Thread-safety: the library is loaded once, by whichever thread comes first.
#define CURL_DISABLE_TYPECHECK  // the checking macros would rename the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct Curl {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

constexpr const char* kNotLoaded = "libcurl could not be loaded";

template <class Function>
bool resolve(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(library, name));
  return out != nullptr;
}

const Curl* load() {
  // Loaded for the rest of the process: handles and lists outlive any caller.
  void* library = dlopen(WEXO_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s (%s): no outside service can be reached\n", WEXO_CURL_SONAME, dlerror());
    return nullptr;
  }
  static Curl curl;
  const bool complete =
      resolve(library, "curl_global_init", curl.global_init) && resolve(library, "curl_easy_init", curl.easy_init) &&
      resolve(library, "curl_easy_cleanup", curl.easy_cleanup) && resolve(library, "curl_easy_reset", curl.easy_reset) &&
      resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
      resolve(library, "curl_easy_perform", curl.easy_perform) &&
      resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
      resolve(library, "curl_easy_strerror", curl.easy_strerror) &&
      resolve(library, "curl_slist_append", curl.slist_append) &&
      resolve(library, "curl_slist_free_all", curl.slist_free_all) && resolve(library, "curl_url", curl.url) &&
      resolve(library, "curl_url_cleanup", curl.url_cleanup) && resolve(library, "curl_url_get", curl.url_get) &&
      resolve(library, "curl_url_set", curl.url_set) && resolve(library, "curl_url_strerror", curl.url_strerror) &&
      resolve(library, "curl_free", curl.free);
  if (!complete) {
    std::fprintf(stderr, "cannot use %s (%s): no outside service can be reached\n", WEXO_CURL_SONAME, dlerror());
    return nullptr;
  }
  return &curl;
}

const Curl* curl() {
  static const Curl* const loaded = load();
  return loaded;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return curl() ? curl()->global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return curl() ? curl()->easy_init() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
  if (curl()) curl()->easy_cleanup(handle);
}

void curl_easy_reset(CURL* handle) {
  if (curl()) curl()->easy_reset(handle);
}

// The option's number says the type of its one value, as curl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!curl()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = curl()->easy_setopt(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = curl()->easy_setopt(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    code = curl()->easy_setopt(handle, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = curl()->easy_setopt(handle, option, va_arg(args, curl_off_t));
  } else {
    code = curl()->easy_setopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

CURLcode curl_easy_perform(CURL* handle) { return curl() ? curl()->easy_perform(handle) : CURLE_FAILED_INIT; }

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!curl()) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  const CURLcode code = curl()->easy_getinfo(handle, info, va_arg(args, void*));
  va_end(args);
  return code;
}

const char* curl_easy_strerror(CURLcode code) { return curl() ? curl()->easy_strerror(code) : kNotLoaded; }

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return curl() ? curl()->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (curl()) curl()->slist_free_all(list);
}

CURLU* curl_url() { return curl() ? curl()->url() : nullptr; }

void curl_url_cleanup(CURLU* url) {
  if (curl()) curl()->url_cleanup(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
  return curl() ? curl()->url_get(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
  return curl() ? curl()->url_set(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

const char* curl_url_strerror(CURLUcode code) { return curl() ? curl()->url_strerror(code) : kNotLoaded; }

void curl_free(void* pointer) {
  if (curl()) curl()->free(pointer);
}

}  // extern "C"

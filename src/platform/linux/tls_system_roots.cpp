// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/tls_system_roots.h"

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <mutex>

namespace emrclient::platform {

namespace {

// The bundle's certificates, read at the first name the directory did not have.
struct Bundle {
    // One flag for each Bundle, so threads that share a store wait for the first read and then see
    // its result.
    std::once_flag read;
    STACK_OF(X509) * certificates = nullptr;

    ~Bundle() { sk_X509_pop_free(certificates, X509_free); }

    // A read that fails also uses up the flag: the list then stays null or empty for the life of
    // this Bundle, and the file is not tried again.
    void ReadOnce() {
        std::call_once(read, [this] {
            const char* path = std::getenv(X509_get_default_cert_file_env());
            if (path == nullptr) {
                path = X509_get_default_cert_file();
            }
            certificates = sk_X509_new_null();
            BIO* file = BIO_new_file(path, "r");
            if (file == nullptr || certificates == nullptr) {
                BIO_free(file);
                return;
            }
            // Stops at the end of the file or at the first block that does not parse; the
            // certificates read before it are kept.
            while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
                // A successful push hands the certificate to the stack, which frees it in the
                // destructor; after a failed one it is still ours to free.
                if (sk_X509_push(certificates, certificate) == 0) {
                    X509_free(certificate);
                    break;
                }
            }
            BIO_free(file);
        });
    }
};

// Runs when a store adds the lookup, so each store gets a Bundle of its own, which FreeBundle
// deletes with the lookup.
int NewBundle(X509_LOOKUP* lookup) {
    Bundle* bundle = new (std::nothrow) Bundle;
    return bundle != nullptr && X509_LOOKUP_set_method_data(lookup, bundle) == 1 ? 1 : 0;
}

void FreeBundle(X509_LOOKUP* lookup) {
    delete static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup));
}

int FindInBundle(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                 X509_OBJECT* found) {
    auto* bundle = static_cast<Bundle*>(X509_LOOKUP_get_method_data(lookup));
    if (type != X509_LU_X509 || bundle == nullptr) {
        return 0;
    }
    bundle->ReadOnce();
    // A null stack counts as -1, so the loop is skipped after a failed read.
    for (int i = 0; i < sk_X509_num(bundle->certificates); ++i) {
        X509* certificate = sk_X509_value(bundle->certificates, i);
        if (X509_NAME_cmp(X509_get_subject_name(certificate), name) == 0) {
            // As OpenSSL's own lookups do: the store keeps the certificate for the next chain,
            // and the answer lends it, since the caller takes a reference of its own.
            X509_STORE_add_cert(X509_LOOKUP_get_store(lookup), certificate);
            if (X509_OBJECT_set1_X509(found, certificate) != 1) {
                return 0;
            }
            // Drops the reference set1 just took; the Bundle's own keeps the certificate alive
            // while found points to it.
            X509_free(certificate);
            return 1;
        }
    }
    return 0;
}

}  // namespace

BundleLookupMethod NewBundleLookupMethod() {
    BundleLookupMethod method(X509_LOOKUP_meth_new("emrclient system bundle"));
    if (method && (X509_LOOKUP_meth_set_new_item(method.get(), NewBundle) != 1 ||
                   X509_LOOKUP_meth_set_free(method.get(), FreeBundle) != 1 ||
                   X509_LOOKUP_meth_set_get_by_subject(method.get(), FindInBundle) != 1)) {
        // A method lacking one of its functions is not handed out; AddSystemRoots turns the null
        // into false.
        method.reset();
    }
    return method;
}

bool AddSystemRoots(X509_STORE* store, X509_LOOKUP_METHOD* bundleMethod) {
    X509_LOOKUP* directory = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    // A null path is the default directory, or SSL_CERT_DIR's.
    if (directory == nullptr ||
        X509_LOOKUP_add_dir(directory, nullptr, X509_FILETYPE_DEFAULT) != 1) {
        return false;
    }
    // Lookups are asked in the order they were added, so this must follow the directory's. On
    // false the directory's lookup stays in the store.
    return bundleMethod != nullptr && X509_STORE_add_lookup(store, bundleMethod) != nullptr;
}

}  // namespace emrclient::platform

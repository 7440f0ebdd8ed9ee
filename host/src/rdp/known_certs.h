#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vintral::rdp {

// Server certificates are pinned on first use: the SHA-256 fingerprint is recorded per host
// and port once a connect with it has succeeded, and a later connect that meets another
// certificate is refused.
//
// The store is the file named by VINTRAL_RDP_KNOWN_CERTS, else "rdp-known-certs" in the
// user's application data folder ($XDG_DATA_HOME or ~/.local/share, then com.dunmarrow.vintral).
std::string known_certs_path();

// SHA-256 of the DER certificate in the PEM text, as colon-separated lower-case hex; "" when
// the text holds no certificate.
std::string certificate_fingerprint(std::string_view pem);

struct CertVerdict {
  enum class Kind { Known, Unknown, Changed, StoreFailed } kind;
  std::string detail;  // the fingerprint on record (Changed) or the store's error (StoreFailed)
};

// Looks the certificate up without recording anything.
CertVerdict check_certificate(const std::string& store_path, std::string_view host, std::uint16_t port,
                              const std::string& fingerprint);

// Records the fingerprint for host and port unless an entry is there already (a connect
// beside this one may have recorded it first). "" on success, else the store's error.
std::string record_certificate(const std::string& store_path, std::string_view host, std::uint16_t port,
                               const std::string& fingerprint);

}  // namespace vintral::rdp

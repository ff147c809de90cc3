/*
 * Supplies the three pieces of the handshake: a fresh nonce from getrandom, an HMAC-SHA-256 proof
 * over a role and two nonces, and a comparison of proofs whose time does not depend on their
 * contents.
 */
#include "platform/com/Authentication.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cassert>

#include "platform/com/Marshal.h"

namespace kw_auth {

std::string NewNonce() {
  std::string nonce(NonceSize, '\0');
  size_t filled = 0;
  while (filled < nonce.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop keeps
    // filling until all NonceSize bytes are in.
    ssize_t got = getrandom(nonce.data() + filled, nonce.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EMarshalError("No random numbers for the authentication");
    }
    filled += static_cast<size_t>(got);
  }
  return nonce;
}

std::string Proof(std::string_view Secret, std::string_view Role, std::string_view PartnerNonce,
                  std::string_view OwnNonce) {
  std::string message;
  // The NUL ends the role, so "server" and "client" proofs over the same nonces differ. The
  // server's proof is HMAC(Secret, "server\0" + client nonce + server nonce).
  message.append(Role).append(1, '\0').append(PartnerNonce).append(OwnNonce);
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t length = 0;
  if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, Secret.data(), Secret.size(),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, sizeof out, &length))
    throw EMarshalError("The authentication proof cannot be computed");
  assert(length == ProofSize);
  return std::string(reinterpret_cast<const char*>(out), length);
}

bool SameProof(std::string_view A, std::string_view B) {
  // Proofs of different lengths differ at once; only proofs of equal length are compared in full.
  return A.size() == B.size() && CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

}  // namespace kw_auth

#pragma once
// Challenge and response with a secret both sides share, for servers that
// are reachable from other machines. Neither side ever sends the secret:
// each sends a fresh random nonce and proves it knows the secret by an
// HMAC-SHA-256 over both nonces; the roles are part of the proof, so one
// side's proof cannot be played back as the other's.
//
//   client -> Challenge(client nonce)
//   server -> Challenged(server nonce, server proof)   the client checks it
//   client -> Prove(client proof)
//   server -> Result (empty), or Error and the connection is closed
//
// A server with a secret answers nothing else before the client's proof.

#include <string>
#include <string_view>

namespace kw_auth {

constexpr size_t NonceSize = 32;
constexpr size_t ProofSize = 32;

// NonceSize bytes from the system's random source.
std::string NewNonce();
// The proof of Role ("client" or "server") over the two nonces, the
// prover's partner's nonce first.
std::string Proof(std::string_view Secret, std::string_view Role, std::string_view PartnerNonce,
                  std::string_view OwnNonce);
// Compares two proofs in a time that does not depend on where they differ.
bool SameProof(std::string_view A, std::string_view B);

}  // namespace kw_auth

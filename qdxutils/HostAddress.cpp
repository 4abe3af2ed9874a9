/*
 * Turns a host string into an IPv4 address, trying the dotted form first and the system resolver
 * only when that fails. LookupHostAddress does the work; the two Resolve functions call it with a
 * local record and touch the caller's output only on success.
 */
#include "HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>

uint32_t InetToAddr(const char* text) { return text ? inet_addr(text) : INADDR_NONE; }

int LookupHostAddress(const char* host, sockaddr_in* address) {
  if (!host || !address) return kHostLookupBadArgument;
  std::memset(address, 0, sizeof(*address));
  uint32_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = dotted;
    return 0;
  }
  // getaddrinfo is safe on worker threads and can be held to IPv4.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
    if (found) freeaddrinfo(found);
    return kHostLookupUnreachable;
  }
  int status = kHostLookupUnreachable;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      address->sin_family = AF_INET;
      address->sin_addr = in->sin_addr;
      status = 0;
      break;
    }
  }
  freeaddrinfo(found);
  return status;
}

bool ResolveHostToAddrString(const char* host, char* text) {
  sockaddr_in address;
  if (!text || LookupHostAddress(host, &address) != 0) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
  std::snprintf(text, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return true;
}

bool ResolveHostToAddr(const char* host, uint32_t* address) {
  sockaddr_in record;
  if (!address || LookupHostAddress(host, &record) != 0) return false;
  *address = record.sin_addr.s_addr;
  return true;
}

#pragma once
// ZRVPClass is the common root of the streaming endpoints and their client
// visitors: it holds nothing and only gives them a virtual destructor.

class ZRVPClass {
public:
  virtual ~ZRVPClass() = default;
};

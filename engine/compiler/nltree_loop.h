// Loops: while C do B [else E], and repeat B until C. Both reuse the if
// node's condition handling and body compilation.
#pragma once

#include "engine/compiler/nltree_if.h"

class TNoltTree_While : public TNoltTree_If {
public:
  using TNoltTree_If::TNoltTree_If;
  // The body, then the condition again and a jump back to the body.
  TResVar CompileBody(int32_t& offset) override;
};

class TNoltTree_Repeat : public TNoltTree_If {
public:
  using TNoltTree_If::TNoltTree_If;
  using TNoltTree_Base::Compile;
  // The body, then the condition and a jump back while it is false.
  TResVar Compile(int32_t& offset) override;
};

// A grabber.dll that passes every call on to the test that loaded it.
#pragma once

class GrabberScript {
 public:
  virtual void* Create(const char* name) = 0;
  virtual void Delete(void* object) = 0;
  virtual int Count() = 0;
  virtual int Name(int index, char* buffer, int size) = 0;

 protected:
  ~GrabberScript() = default;
};

#include "landscape/landscape.h"
#include "platform/host/startup.h"

int main(int argc, char** argv) {
  return host::RunProgram(
      argc, argv, {"landscape", "a fractal landscape flown as a relief until a key is pressed"},
      landscape::LandscapeMain);
}

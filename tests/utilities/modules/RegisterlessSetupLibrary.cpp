// A setup library that lacks the registration function.
extern "C" __attribute__((visibility("default"))) int SomethingElse() {
    return 1;
}

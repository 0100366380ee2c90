// A shared library a test module needs and that its folder lacks.
extern "C" int pekemaru_test_needed() {
    return 1;
}

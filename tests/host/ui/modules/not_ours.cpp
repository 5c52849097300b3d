// A shared object without the module entry point: the host must refuse it.
extern "C" int not_a_velta_module()
{
    return 42;
}

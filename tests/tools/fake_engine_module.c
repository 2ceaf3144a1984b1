/* Stand-ins for the engine module, for the tests of the loader's failure
 * reports: built once without the factory, once with a factory that fails. */

#ifdef TALLYGROVE_FAKE_ENGINE_NULL_FACTORY
void* tallygrove_create_webkit_engine(void)
{
    return 0;
}
#else
int tallygrove_fake_engine_without_factory = 1;
#endif

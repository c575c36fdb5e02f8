// Built into every binary of a sanitizer build only. lp_solve's factorization, given a basis that
// is singular, puts slacks in for the columns at fault and records them in a list it does not free
// when the model is deleted: about 130 bytes for each such model (7 of some 400 residual solves of
// a several-width "/b" run, whose dive steps start from the last basis with slacks standing in for
// the columns the model lacks). The leak is lp_solve's, so the leak check leaves that one list out.
extern "C" const char* __lsan_default_suppressions() { return "leak:LUSOL_addSingularity\n"; }

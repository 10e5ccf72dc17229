// White-box tests of the module code start here.

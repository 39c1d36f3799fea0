#pragma once

// Keys and signatures for the tests of the log formats, made once with the openssl command line
// (prime256v1 and 2048-bit RSA keys), so that both builds test against the same octets and
// against a signer other than the code under test.

namespace certlist::testing {

// The message that the signatures below sign.
inline constexpr const char* kSignedMessage = "certlist signature test";

// An ECDSA P-256 key: its SubjectPublicKeyInfo in base64, as log lists give it, and its point.
inline constexpr const char* kEcdsaKeyBase64 =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE38dAzaVCRI7seHu7DSScXYlhljN77gUT1w5mth8vgmtZMr2jK9fR"
    "stfHFCY0htbxCbekZ6zsOLP+fdHcSiZeMw==";
inline constexpr const char* kEcdsaPoint =
    "04dfc740cda542448eec787bbb0d249c5d896196337bee0513d70e66b61f2f82"
    "6b5932bda32bd7d1b2d7c714263486d6f109b7a467acec38b3fe7dd1dc4a265e"
    "33";
// SHA-256 of the DER SubjectPublicKeyInfo: the log's LogID.
inline constexpr const char* kEcdsaLogId =
    "d178c804269c6736764664cdf48a098782f8c13f2ec0b61621030bdb9d73ae76";
// The ECDSA-Sig-Value over kSignedMessage, and its r and s as the INTEGERs hold them.
inline constexpr const char* kEcdsaSignature =
    "3046022100c1f85216a47de037d21a6a46ff7a6f2ee9337ee20e0392186f717b"
    "7a7f0adb98022100f6046606b6f20e075625dc39dd8bf316d6d2c6d96fd25bfd"
    "c091649cee38f6cd";
inline constexpr const char* kEcdsaR =
    "00c1f85216a47de037d21a6a46ff7a6f2ee9337ee20e0392186f717b7a7f0adb"
    "98";
inline constexpr const char* kEcdsaS =
    "00f6046606b6f20e075625dc39dd8bf316d6d2c6d96fd25bfdc091649cee38f6"
    "cd";

// A 2048-bit RSA key (exponent 65537): its SubjectPublicKeyInfo in base64 and its modulus.
inline constexpr const char* kRsaKeyBase64 =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAiXbBzKxS5Blqx+84gOvOwfo3hwXBJllLkm4KkP3IpNee"
    "MiVFY7L2V/SDXBxLf7RmLflF/YFkFqhxTSuZ2/NjpuWdwMuasiS9OuE/iyqaiPoLqhTNCjWmfu/gqwL5oRSr44b3"
    "ML3wkOndoWIk3S9J3c3yvdF0dem6h0XMbh3GpreOqJIIoGdREt3zrFNKJG7D5ZG61mqk27egRdE4NotYbuDPjufx"
    "csBjv7TuNySMWmwEWo0gpMCO6A3hlKutnAGiu/XXzCtj4IFtlYfGGeU99lm17MrMAn35uBT5AB14PirQTVclC8co"
    "cUifM5i+vdzQUZXXmHtYOQkKNWABXAKxmQIDAQAB";
inline constexpr const char* kRsaModulus =
    "8976c1ccac52e4196ac7ef3880ebcec1fa378705c126594b926e0a90fdc8a4d7"
    "9e32254563b2f657f4835c1c4b7fb4662df945fd816416a8714d2b99dbf363a6"
    "e59dc0cb9ab224bd3ae13f8b2a9a88fa0baa14cd0a35a67eefe0ab02f9a114ab"
    "e386f730bdf090e9dda16224dd2f49ddcdf2bdd17475e9ba8745cc6e1dc6a6b7"
    "8ea89208a0675112ddf3ac534a246ec3e591bad66aa4dbb7a045d138368b586e"
    "e0cf8ee7f172c063bfb4ee37248c5a6c045a8d20a4c08ee80de194abad9c01a2"
    "bbf5d7cc2b63e0816d9587c619e53df659b5eccacc027df9b814f9001d783e2a"
    "d04d57250bc72871489f3398bebddcd05195d7987b5839090a3560015c02b199";
inline constexpr const char* kRsaLogId =
    "e1181ec503d3cb12a4f3f98e9db4313b4900082a5d435cd18b14888f2b928188";
// RSASSA-PKCS1-v1_5 over kSignedMessage with SHA-256, and with SHA-1.
inline constexpr const char* kRsaSignature =
    "55d9b318a51d027f61e400a2724d74026862a90c60f7218b799dc68b2d6c8197"
    "7926454863074f17be65a7d2ca4a64c5799a9ca640e78be8c4050d3545cf9f20"
    "2fd821eab66e987568b5258faf6a920b644b7477d4d76b38757730e9ce9919c0"
    "00eb297a21d8af38500f5e1dead6e30ecf9735391b4402e0720960f0e0e88e8e"
    "33ea0a1fbe6a8f6c45725d2298e1aaf942c0a93c474ba1f371be51212c1a5305"
    "304bd30d5806f2d35b1688e72668fe2722171e91a3c9b57a1fbf06fd3d23a392"
    "5dcf304aaa0dd340223498e0538e4a7faecb66b4e6a5a936065ff695a80bec85"
    "8aab27dc6862b7b740b31f4958d5df3c8173b9fa097f9676fb5b8e12adef024d";
inline constexpr const char* kRsaSha1Signature =
    "286f7f065e761daf83b9ad60552c9c5ac15f5bea3813f764a2317fd52ee6f000"
    "ab72169588e56c82b54b563f24af8434103f34f47b0de782bd316acf08f84e1b"
    "4ce7a14f41d42bae2fc641315689d7e7153a2c8c643a185082bd1037bf403eaa"
    "0220c2b0d1f1153293c20a33b0aad6f185ba6f6b98a0cc8a70e76ede369aff3b"
    "289b324946253303bdc106a197a235dd895a6bb447829839dc49b1027b71d375"
    "67831bf3c8f59a896972b917d5bb5e0dc9c50c8cc6f9300ba5a1679d8f62c8d6"
    "a5d6f264008bd30fa90b42e478f401a2ef4526e57cd564960cd8e42a82432f55"
    "c5736bef6e7255f45f15f2955e7dfca2bd4e241b098d1e67e55c5c7c06c086c9";

// Checkpoints of the log "log.example/2025h1" (timestamp 1735689600000), each signed by one of
// the keys above as a static-ct-api log signs: a tree of 70,000 entries whose root hash is
// SHA-256 of "certlist test tree", and the empty tree.
inline constexpr const char* kCheckpointOrigin = "log.example/2025h1";
inline constexpr const char* kCheckpointRootHash =
    "a65ac0609eee8af93a4a9447e3669872ee5d3550ab871bb2dee3db1fb39ed574";
inline constexpr const char* kEcdsaCheckpoint =
    "log.example/2025h1\n"
    "70000\n"
    "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ=\n"
    "\n"
    "\u2014 log.example/2025h1 fxbpzwAAAZQfKXwABAMASDBGAiEAmf/y+HI1+8GGdDv1bMQMDv353nYa827w3+"
    "/ibcCrYroCIQDtN5+AJsQuBzIMUOalXYNCse0J+cXTwIiSmMOtFngQ4w==\n";
inline constexpr const char* kEcdsaEmptyTreeCheckpoint =
    "log.example/2025h1\n"
    "0\n"
    "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\n"
    "\n"
    "\u2014 log.example/2025h1 fxbpzwAAAZQfKXwABAMARzBFAiEA/yVYXAgkOym2otcD/8XD+63RTcQ2JX2Ssk"
    "nr3yHZU64CIGzm/y2MI2Tl3Z0EyxlkzChzS5SpnsPg36urpIMHdwk9\n";
inline constexpr const char* kRsaCheckpoint =
    "log.example/2025h1\n"
    "70000\n"
    "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ=\n"
    "\n"
    "\u2014 log.example/2025h1 VgzteQAAAZQfKXwABAEBADTGV77Kl5oVsLxcdU99ulBseRyVEGJB/t2SB9ScH3"
    "y26YHco2yB7339W2vzHM4InCY03sqBzw+7tGPDBKAokSSZjUX1m4n8fYnpsbaUL3a3zV2L+WWcrRKjzdbLU/ChXY"
    "Tu4lfyWX7cqPn8oDuFa3oH7fb6KByTLhvMKua3R/b6fr2AYd5cqHOZbbUehcXBcly1OBDG1HSUUXbt3Fsw9pnoK7"
    "ARwnTcz6ZbE0zgKsV4bAF+oZAMRxBsZTG3j8eWlT1Nub7MsFjq2t1XYHGcKKUnHHBf5Mm5ujCuamqaYVmH+cUAVv"
    "yZph8kwVOc5UAvPQtTn6yov8R0/r6xvbUI+70=\n";

}  // namespace certlist::testing

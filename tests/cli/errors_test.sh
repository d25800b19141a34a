#!/bin/bash
# Exit statuses and error output of the ecckey command: corrupt and inconsistent keys, keys on different
# curves, missing files, refused requests, bad signatures, bad invocations, output modes and -v.
. "$(dirname "$0")/lib.sh"
ok gen P-256 -o k.pem
ok gen P-256 --format raw-hex -o k2.hex
ok gen brainpoolP256r1 -o b.pem
ok gen secp256k1 -o k1.pem
ok pub k.pem -o p.pem # also the message signed below
ok convert k.pem --format raw-hex -o k.hex
"$ECCKEY" convert k.pem --format der | head -c 40 >truncated.der
sed '2s/^..../AAAA/' k.pem >corrupt.pem # its DER no longer starts with a SEQUENCE
printf -- '-----BEGIN PRIVATE KEY-----\nME0CAQAw\n' >unterminated.pem
printf 'not a key at all\n' >garbage.txt
: >empty.pem
echo '{"kty":"RSA","n":"AQAB","e":"AQAB"}' >rsa.jwk
{ echo "-----BEGIN PRIVATE KEY-----"; sed '1d;$d' p.pem; echo "-----END PRIVATE KEY-----"; } >mislabelled.pem
# A public point off the curve (y replaced by x), and a private line that does not match its public one.
ok pub k.pem --format jwk
sed -E 's/"y":"[^"]*"/"y":"'"$(sed -E 's/.*"x":"([^"]*)".*/\1/' <<<"$OUT")"'"/' <<<"$OUT" >offcurve.jwk
{ grep -v '^public' k.hex; grep '^public' k2.hex; } >mismatch.hex
printf 'curve: P-256\nprivate 00112233445566778899\n' >badline.hex
# Explicit parameters with cofactor 2, which the library's default loader would read as P-256.
printf '%b' "$("$ECCKEY" pub k.pem --format spki-explicit | sed '1d;$d' | base64 -d | hex_of |
    sed 's/020101034200/020102034200/; s/../\\x&/g')" >cofactor2.der
printf '\001\002\003\004\005\006\007\010\011\012' >junk.sig
# r = n (the P-256 order), s = 1: out of range, so invalid on P-256 and on secp256k1 alike.
echo 3026022100FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551020101 >r-is-n.sig

# exit status | error output (a glob) | arguments; usage errors print the usage text after the message.
while IFS='|' read -r want text args; do
    fails_with "$want" "$text" $args </dev/null
done <<'TABLE'
2|'truncated.der': cannot load the DER key*loadEccDer: Failed to decode ECC key ASN.1|pub truncated.der
2|'corrupt.pem': cannot load the key in the PEM block*loadEccDer|pub corrupt.pem
2|cannot read the PEM block*PEM END line not found.|pub unterminated.pem
2|unrecognised key format|pub garbage.txt
2|the key file is empty|pub empty.pem
2|the JWK is not an EC key|pub rsa.jwk
2|the PEM label "PRIVATE KEY" does not match the key it holds|pub mislabelled.pem
2|the public point is not on the curve secp256r1|pub offcurve.jwk
2|the public point is not on the curve secp256r1*checkPublicKey: The public point is not on the curve.|check offcurve.jwk
2|loadEccDerChecked: The explicit parameters have another cofactor than the curve.|check cofactor2.der
2|--deterministic makes der or raw signatures*usage: ecckey <command>|sign k.pem --hash 00 --deterministic --sig-format ssh
2|--deterministic needs a hash of 20, 28, 32, 48 or 64 bytes|sign k.pem --hash 0011 --deterministic
2|does not belong to its private line|pub mismatch.hex
2|the keys are on different curves (secp256r1 and brainpoolp256r1)*ECC curves are different|ecdh k.pem b.pem
2|'p.pem' holds a public key; ecdh needs a private key first*Must be a private key.|ecdh p.pem k2.hex
2|'p.pem' holds a public key; signing needs a private key|sign p.pem --in p.pem
2|holds private keys only|pub k.pem --format sec1-pem
2|holds public keys only|convert k.pem --format xmldsig
2|the SSH public-key blob has no name for brainpoolp256r1|pub b.pem --format ssh
2|cannot open 'missing.pem': No such file or directory|pub missing.pem
2|cannot create 'no/such/dir/k.pem'|gen P-256 -o no/such/dir/k.pem
2|cannot generate a key on 'P-999'*Unsupported ECC curve..*Failed to load curve by name.|gen P-999
2|the ssh format cannot hold a private key|gen P-256 --format ssh
2|eccSignHash/eccSignHashK: secp256k1 must use SHA256|sign k1.pem --in p.pem --digest sha1
2|the ssh form needs a digest no longer than the curve|sign k.pem --in p.pem --sig-format ssh --digest sha384
2|unknown digest 'md5'|sign k.pem --in p.pem --digest md5
2|--hash takes 1 to 64 bytes in hexadecimal|sign k.pem --hash xyz
2|give either --in FILE or --hash HEX|sign k.pem --in p.pem --hash 00
2|cannot verify the signature*Unexpected size for R,S signature.|verify p.pem --sig junk.sig --in p.pem
1||verify p.pem --sig r-is-n.sig --in p.pem
1||verify k1.pem --sig r-is-n.sig --in p.pem
2|gen takes one curve name*usage: ecckey <command>|gen P-256 P-384
2|unknown format 'pkcs12'*usage: ecckey <command>|pub k.pem --format pkcs12
2|option --format given twice*usage: ecckey <command>|pub k.pem --format pem --format der
2|option -o needs a value*usage: ecckey <command>|pub k.pem -o
2|unknown option --frob*usage: ecckey <command>|pub k.pem --frob
2|convert needs --format*usage: ecckey <command>|convert k.pem
2|verify takes one key file and --sig FILE*usage: ecckey <command>|verify p.pem --in p.pem
2|  error: Failed to decode ECC key ASN.1|pub truncated.der -v
TABLE
# A malformed raw-hex line is reported by its number only: it may hold a private scalar.
fails_with 2 "line 2 of the raw-hex key is not curve:, private: or public:" pub badline.hex
[[ $ERR != *00112233* ]] || fail "the error echoes the key: $ERR"

# Private outputs are 0600 even over an existing file of a wider mode; public ones and /dev/null are not.
install -m 644 /dev/null existing.pem
ok convert k.pem --format sec1-pem -o existing.pem
expect_eq "$(stat -c %a existing.pem)" 600 "mode of existing.pem"
[ "$(stat -c %a p.pem)" != 600 ] || [ "$(umask)" = 0077 ] || fail "public output made 0600"
ok gen P-256 -o /dev/null
expect_eq "$(stat -c %a /dev/null)" 666 "mode of /dev/null"
# -v gives the library's whole log on success too.
ok pub k.pem -v --format der -o /dev/null
[[ $ERR == *"loadEccDer:"*"checkKey:"*"toPublicKeyDer_shortFmt:"* ]] || fail "pub -v log: $ERR"

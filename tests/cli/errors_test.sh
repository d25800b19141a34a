#!/bin/bash
# Exit statuses and error output of the ecckey command: corrupt, inconsistent and hostile keys, keys on
# different curves, missing files, refused requests, bad signatures, bad invocations, standard input named
# twice, outputs that would replace a file, output modes and -v.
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
# A BEGIN line without its closing dashes, also with the line breaks gone (the label then runs on through
# the key); JWK members that are not strings; a valid raw signature with zeros put in front of s.
{ echo "-----BEGIN PRIVATE KEY"; sed 1d k.pem; } >nodash.pem
tr -d '\n' <nodash.pem >oneline.pem
ok convert k.pem --format jwk -o k.jwk
for m in d:null x:true y:7; do sed -E "s/\"${m%:*}\":\"[^\"]*\"/\"${m%:*}\":${m#*:}/" k.jwk >"${m%:*}.jwk"; done
ok sign k.pem --in p.pem --sig-format raw -o s.raw
ok verify p.pem --sig s.raw --in p.pem
for n in 1 16; do { head -c 32 s.raw; head -c $n /dev/zero; tail -c 32 s.raw; } >s$n.raw; done
# JWK Sets: one EC key beside an RSA key; two EC keys, told apart by "kid".
ok pub b.pem --format jwk
echo "{\"keys\":[{\"kty\":\"RSA\"},$(sed 's/^{/{"kid":"a",/' k.jwk)]}" >set1.json
echo "{\"keys\":[$(sed 's/^{/{"kid":"a",/' k.jwk),{\"kid\":\"b\",${OUT#\{}]}" >set2.json
ln k.pem hard.pem
cp k.pem k.orig
# An encrypted key, a wrong passphrase in a file, and a compressed point whose x (1) has no y on P-256.
export PW='a pass phrase'
ok convert k.pem --format pem --passout env:PW -o enc.pem
echo wrong >wrong.pw
printf 'curve: P-256\npublic: 02%064x\n' 1 >nosqrt.hex
# Outputs that are not regular files: a FIFO, and a link to it; a JWK Set with two keys of kid "a"; d = n
# in raw hex, d = n + 1 in SEC 1 DER (no public point: the loader would reduce it to 1).
mkfifo fifo.pem && ln -s fifo.pem fifolink.pem
echo "{\"keys\":[$(sed 's/^{/{"kid":"a",/' k.jwk),$(sed 's/^{/{"kid":"a",/' k.jwk)]}" >set3.json
N=FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551
printf 'curve: P-256\nprivate: %s\n' $N >dn.hex
printf '%b' "$(echo 30310201010420${N%??}52A00A06082A8648CE3D030107 | sed 's/../\\x&/g')" >dn1.der

# exit status | error output (a glob) | arguments, with k.pem on standard input. Without -v an error is one
# line (lib.sh), and no line of any row holds a line of k.pem's base64.
while IFS='|' read -r want text args; do
    fails_with "$want" "$text" $args <k.pem
    while read -r line; do [[ $ERR != *"$line"* ]] || fail "ecckey $args quotes the key: $ERR"; done < <(sed '1d;$d' k.pem)
done <<'TABLE'
2|'truncated.der': cannot load the DER key; -v shows the library's log|pub truncated.der
2|'corrupt.pem': cannot load the key in the PEM block*loadEccDer:|pub corrupt.pem -v
2|cannot read the PEM block*error: PEM END line not found.|pub unterminated.pem -v
2|unrecognised key format|pub garbage.txt
2|the key file is empty|pub empty.pem
2|the JWK is not an EC key|pub rsa.jwk
2|the PEM label "PRIVATE KEY" does not match the key it holds|pub mislabelled.pem
2|the public point is not on the curve secp256r1|pub offcurve.jwk
2|the public point is not on the curve secp256r1*checkPublicKey:*The public point is not on the curve.|check offcurve.jwk -v
2|loadEccDerChecked:*The explicit parameters have another cofactor than the curve.|check cofactor2.der -v
2|--deterministic makes der or raw signatures; see 'ecckey sign --help'|sign k.pem --hash 00 --deterministic --sig-format ssh
2|--deterministic needs a hash of 20, 28, 32, 48 or 64 bytes|sign k.pem --hash 0011 --deterministic
2|does not belong to its private line|pub mismatch.hex
2|the keys are on different curves (secp256r1 and brainpoolp256r1)*error: ECC curves are different|ecdh k.pem b.pem -v
2|'p.pem' holds a public key; ecdh needs a private key first*error: Must be a private key.|ecdh p.pem k2.hex -v
2|'p.pem' holds a public key; signing needs a private key|sign p.pem --in p.pem
2|holds private keys only|pub k.pem --format sec1-pem
2|holds public keys only|convert k.pem --format xmldsig
2|the SSH public-key blob has no name for brainpoolp256r1|pub b.pem --format ssh
2|the SSH public-key blob has no name for brainpoolp256r1|fingerprint b.pem
2|cannot open 'missing.pem': No such file or directory|pub missing.pem
2|cannot create 'no/such/dir/k.pem'|gen P-256 -o no/such/dir/k.pem
2|unknown curve 'P-999' ('ecckey curves' lists the names)|gen P-999
2|the ssh format cannot hold a private key|gen P-256 --format ssh
2|unknown digest 'md5'|sign k.pem --in p.pem --digest md5
2|--hash takes 1 to 64 bytes in hexadecimal|sign k.pem --hash xyz
2|give either --in FILE or --hash HEX|sign k.pem --in p.pem --hash 00
1|the signature is not DER, raw r*s of 64 bytes or the SSH form|verify p.pem --sig junk.sig --in p.pem
1||verify p.pem --sig r-is-n.sig --in p.pem
1||verify k1.pem --sig r-is-n.sig --in p.pem
2|gen takes one curve name; see 'ecckey gen --help'|gen P-256 P-384
2|unknown format 'pkcs12'; see 'ecckey pub --help'|pub k.pem --format pkcs12
2|option --format given twice; see 'ecckey pub --help'|pub k.pem --format pem --format der
2|option -o needs a value; see 'ecckey pub --help'|pub k.pem -o
2|unknown option --frob; see 'ecckey pub --help'|pub k.pem --frob
2|convert needs --format; see 'ecckey convert --help'|convert k.pem
2|verify takes one key file and --sig FILE; see 'ecckey verify --help'|verify p.pem --in p.pem
2|  error: Failed to decode ECC key ASN.1|pub truncated.der -v
2|'nodash.pem': the PEM BEGIN line does not end in -----|pub nodash.pem -v
2|'oneline.pem': the PEM block is not an EC key|pub oneline.pem
2|standard input is named twice; only one input can come from '-'|sign - --in - -o s.der
2|standard input is named twice|verify p.pem --sig - --in -
2|standard input is named twice|ecdh - -
1|the signature is not DER, raw r*s of 64 bytes or the SSH form|verify p.pem --sig s16.raw --in p.pem
1|the signature is not DER, raw r*s of 64 bytes or the SSH form|verify k.pem --sig s1.raw --in p.pem
2|'d.jwk': the JWK member "d" is not a string|pub d.jwk
2|'x.jwk': the JWK member "x" is not a string|convert x.jwk --format der
2|'y.jwk': the JWK member "y" is not a string|ecdh k.pem y.jwk
2|'set2.json': the JWK Set holds 2 EC keys; choose one with --kid|pub set2.json
2|'set2.json': the JWK Set has no EC key whose kid is 'c'|pub set2.json --kid c
2|'k.pem' exists; --force replaces it|gen P-256 -o k.pem
2|'k.pem' is an input of this command; write the output to another file|pub k.pem -o k.pem --force
2|'hard.pem' is an input of this command|convert k.pem --format der -o hard.pem --force
2|'p.pem' is an input of this command|sign k.pem --in p.pem -o p.pem --force
2|'enc.pem': the private key is encrypted; give its passphrase with --passin (pass:TEXT, env:VAR or file:PATH)|sign enc.pem --in p.pem
2|'enc.pem': cannot decrypt the private key (wrong passphrase, or a scheme libcrypto does not know)|pub enc.pem --passin file:wrong.pw
2|--passin takes pass:TEXT, env:VAR or file:PATH|check enc.pem --passin secret
2|--passin: the environment variable NO_SUCH_VARIABLE is not set|ecdh enc.pem p.pem --passin env:NO_SUCH_VARIABLE
2|--passout encrypts private keys in the pem and der formats only|convert k.pem --format jwk --passout env:PW
2|compressed points are written in the pem, der, sec1-pem, sec1-der and raw-hex formats only|pub k.pem --format jwk --compressed
2|unknown option --compressed|gen P-256 --compressed
2|the compressed point is not on the curve (no y for its x)|pub nosqrt.hex
2|an OpenSSH key has no name for brainpoolp256r1|convert b.pem --format openssh
2|a PuTTY key has no name for brainpoolp256r1|convert b.pem --format ppk
2|'fifo.pem' is not a regular file; -o writes regular files only ('-o -' for standard output)|gen P-256 -o fifo.pem
2|'fifo.pem' is not a regular file|ecdh k.pem p.pem -o fifo.pem --force
2|'fifolink.pem' exists; --force replaces it|convert k.pem --format der -o fifolink.pem
2|'k.pem' is an input of this command|pub - -o k.pem --force
2|cannot open '-h'|verify p.pem --sig s.raw --in -h
2|'set3.json': the JWK Set holds 2 EC keys whose kid is 'a'|pub set3.json --kid a
2|--iter takes a number of iterations from 1 to 1000000|convert k.pem --format pem --passout env:PW --iter 1000001
2|--iter sets the iterations of --passout|gen P-256 --iter 5
2|'dn.hex': the private scalar as written is not in ?1, n-1? of secp256r1|check dn.hex
2|loadEccDerChecked:*The private scalar as written is not in ?1, n-1?.|check dn1.der -v
TABLE
cmp -s k.pem k.orig || fail "a refused command changed k.pem"
# A malformed raw-hex line is reported by its number only: it may hold a private scalar.
fails_with 2 "line 2 of the raw-hex key is not curve:, private: or public:" pub badline.hex
[[ $ERR != *00112233* ]] || fail "the error echoes the key: $ERR"

# Format, signature-format and digest names in any case; one EC key of a JWK Set, or the one --kid names.
expect_eq "$("$ECCKEY" pub k.pem --format JWK)" "$("$ECCKEY" pub p.pem --format jwk)" "--format JWK"
ok sign k.pem --in p.pem --digest SHA384 --sig-format RAW -o s384.raw
ok verify p.pem --sig s384.raw --in p.pem --digest Sha384
ok pub set1.json
expect_eq "$OUT" "$(cat p.pem)" "the EC key of set1.json"
ok pub set2.json --kid b
expect_eq "$OUT" "$("$ECCKEY" pub b.pem)" "the key b of set2.json"

# -o renames a finished file over the target: a reader of the old file keeps its bytes, a failed write
# (here: no file may grow) leaves the target as it was, and no temporary file stays behind.
ok gen P-256 -o r.pem
cp r.pem old.pem && exec 3<r.pem
ok gen P-256 -o r.pem --force
cmp -s r.pem old.pem && fail "r.pem was not replaced"
cmp -s - old.pem <&3 || fail "the old r.pem changed under its reader"
cp r.pem old.pem
(ulimit -f 0 && trap '' XFSZ && "$ECCKEY" gen P-256 -o r.pem --force 2>/dev/null) && fail "a write past ulimit -f"
(ulimit -f 0 && "$ECCKEY" gen P-256 -o r.pem --force) 2>/dev/null && fail "a write killed by SIGXFSZ"
cmp -s r.pem old.pem || fail "a failed write changed r.pem"
[ -z "$(find . -name '.*.??????')" ] || fail "temporary files left: $(find . -name '.*.??????')"

# --force replaces a symbolic link, not the file it names; --passout writes 600,000 (0x0927C0) iterations.
ln -s old.pem link.pem && ok gen P-256 -o link.pem --force
[[ -f link.pem && ! -L link.pem ]] && cmp -s r.pem old.pem || fail "--force followed link.pem"
openssl asn1parse -in enc.pem | grep -q 'INTEGER *:0927C0$' || fail "enc.pem: $(openssl asn1parse -in enc.pem)"
# RFC 6979 A.2.5 (P-256, "sample") with digests longer than the curve; every curve signs with every digest.
printf 'curve: P-256\nprivate: C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721\n' >rfc.hex
printf sample >sample.txt
ok sign rfc.hex --in sample.txt --digest sha384 --deterministic --sig-format raw
expect_eq "$OUT" 0eafea039b20e9b42309fb1d89e213057cbf973dc0cfc8f129edddc800ef77194861f0491e6998b9455193e34e7b0d284ddd7149a74b95b9261f13abde940954 "RFC 6979 P-256 SHA-384"
ok sign rfc.hex --in sample.txt --digest sha512 --deterministic --sig-format raw
expect_eq "$OUT" 8496a60b5e9b47c825488827e0495b0e3fa109ec4568fd3f8d1097678eb97f002362ab1adbe2b8adf9cb9edab740ea6049c028114f2460f96554f61fae3302fe "RFC 6979 P-256 SHA-512"
for c in $("$ECCKEY" curves | cut -d' ' -f1); do
    ok gen "$c" -o c.pem --force
    for d in sha1 sha224 sha256 sha384 sha512; do
        ok sign c.pem --in sample.txt --digest $d --deterministic -o c.sig --force
        ok verify c.pem --sig c.sig --in sample.txt --digest $d
    done
done
# Private outputs are 0600 even over an existing file of a wider mode; public ones and /dev/null are not.
install -m 644 /dev/null existing.pem
ok convert k.pem --format sec1-pem -o existing.pem --force
expect_eq "$(stat -c %a existing.pem)" 600 "mode of existing.pem"
[ "$(stat -c %a p.pem)" != 600 ] || [ "$(umask)" = 0077 ] || fail "public output made 0600"
ok gen P-256 -o /dev/null
expect_eq "$(stat -c %a /dev/null)" 666 "mode of /dev/null"
# No message or log line quotes a passphrase, right or wrong.
run pub enc.pem --passin "pass:$PW" -v
[[ $RC == 0 && $ERR != *"$PW"* ]] || fail "pub enc.pem: exit $RC or the log quotes the passphrase: $ERR"
fails_with 2 "cannot decrypt the private key" pub enc.pem --passin pass:Wr0ngPhrase -v
[[ $ERR != *Wr0ngPhrase* ]] || fail "the log quotes the wrong passphrase: $ERR"
# -v gives the library's whole log on success too.
ok pub k.pem -v --format der -o /dev/null
[[ $ERR == *"loadEccDer:"*"checkKey:"*"toPublicKeyDer_shortFmt:"* ]] || fail "pub -v log: $ERR"

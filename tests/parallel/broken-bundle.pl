#!/usr/bin/perl
# Writes a copy of a bundle of DER certificates with one fault placed at certificate INDEX
# (counted from 0), for the sharded listing tests:
#
#   broken-bundle.pl FAULT INDEX BUNDLE OUT
#
#   validity     a digit of the first validity time of that certificate becomes "x"
#   printable    the first value of an X.520 attribute after its validity (in its subject)
#                becomes a PrintableString that starts with "@", which PrintableString does
#                not allow
#   outer        its outer element's identifier becomes SET, so the element is no certificate
#   cut          the bundle ends ten octets before that certificate's end
#   trailing     the bundle ends after that certificate, with one zero octet after it
use strict;
use warnings;

die "usage: $0 FAULT INDEX BUNDLE OUT\n" unless @ARGV == 4;
my ($fault, $index, $in, $out) = @ARGV;

open(my $fh, '<:raw', $in) or die "$in: $!\n";
my $bundle = do { local $/; <$fh> };
close $fh;

# The certificates' outer elements, by their definite lengths (at most four length octets).
my @certificates;
for (my $at = 0; $at < length $bundle;) {
  my ($tag, $first) = unpack('C C', substr($bundle, $at, 2));
  die "$in: no SEQUENCE at offset $at\n" unless $tag == 0x30;
  my ($length, $header) = ($first, 2);
  if ($first & 0x80) {
    my $count = $first & 0x7f;
    $length = 0;
    $length = $length * 256 + $_ for unpack('C*', substr($bundle, $at + 2, $count));
    $header += $count;
  }
  push @certificates, substr($bundle, $at, $header + $length);
  $at += $header + $length;
}
die "$in: no certificate $index\n" unless $index < @certificates;

my $certificate = \$certificates[$index];
my $validity = index($$certificate, "\x17\x0d");    # UTCTime, YYMMDDHHMMSSZ
$validity = index($$certificate, "\x18\x0f") if $validity < 0;    # GeneralizedTime
die "$in: certificate $index has no validity time\n" if $validity < 0;

if ($fault eq 'validity') {
  substr($$certificate, $validity + 4, 1) = 'x';
} elsif ($fault eq 'printable') {
  # AttributeTypeAndValue: OID 2.5.4.x, then a UTF8String or PrintableString of 1-127 octets.
  pos($$certificate) = $validity;
  $$certificate =~ /\x06\x03\x55\x04[\x00-\x7f][\x0c\x13][\x01-\x7f]/g
    or die "$in: certificate $index has no attribute after its validity\n";
  my $at = pos($$certificate) - 2;
  substr($$certificate, $at, 3) = "\x13" . substr($$certificate, $at + 1, 1) . '@';
} elsif ($fault eq 'outer') {
  substr($$certificate, 0, 1) = "\x31";
} elsif ($fault eq 'cut') {
  $$certificate = substr($$certificate, 0, length($$certificate) - 10);
  splice(@certificates, $index + 1);
} elsif ($fault eq 'trailing') {
  $$certificate .= "\x00";
  splice(@certificates, $index + 1);
} else {
  die "$0: unknown fault $fault\n";
}

open($fh, '>:raw', $out) or die "$out: $!\n";
print $fh @certificates;
close $fh or die "$out: $!\n";

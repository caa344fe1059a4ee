# make_userfile.awk: a user file of N 512-byte records (USERFILE.DAT) and
# the same names as key lines "NAME<TAB>NUMBER" (for GNU sort).
#   awk -v n=100000 -v users=USERFILE.DAT -v keys=keylines.txt -f make_userfile.awk
BEGIN {
  srand(42)
  nf = split("james mary John Patricia ROBERT jennifer michael Linda WILLIAM elizabeth " \
             "david Barbara richard SUSAN joseph Jessica thomas sarah Charles KAREN " \
             "christopher Nancy daniel lisa Matthew BETTY anthony Margaret mark sandra", first, " ")
  nl = split("Smith JOHNSON williams Brown jones Garcia MILLER davis Rodriguez martinez " \
             "Hernandez LOPEZ gonzalez Wilson anderson Thomas TAYLOR moore Jackson martin " \
             "Lee perez THOMPSON white Harris sanchez Clark RAMIREZ lewis Robinson", last, " ")
  tail = ""
  for (i = 2; i <= 37; i++) tail = tail "0\r\n"
  for (r = 1; r <= n; r++) {
    if (rand() < 0.05) {
      name = " "
    } else {
      # at most 18 characters: the key record's room beside a six-digit number
      name = substr(first[int(rand() * nf) + 1] " " substr("ABCDEFGHIJKLMNOPQRSTUVWXYZ", int(rand() * 26) + 1, 1) \
                    ". " last[int(rand() * nl) + 1], 1, 18)
    }
    printf "%-512s", name "\r\n" tail > users
    printf "%s\t%d\n", toupper(name), r > keys
  }
}

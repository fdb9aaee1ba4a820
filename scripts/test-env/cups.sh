# shellcheck shell=bash
# Sourced by scripts/test.sh. Prepares a real default printer for the one test that
# prints through it: a private CUPS server (its own configuration, socket, spool and
# logs in a temporary folder; the machine's own printing set-up is never touched) whose
# default printer is a PDF queue writing into that folder. Exports CUPS_SERVER and
# QUENLARK_TEST_PRINT_OUT for the test run and stops the server by its own pid when the
# run ends. Where this cannot be done the test skips itself and says why.

cups_prepare() {
    local packages=(cups-daemon cups-client cups-filters printer-driver-cups-pdf ghostscript poppler-utils)
    local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    if [ "$(id -u)" -ne 0 ]; then
        echo "cups.sh: not root, no private print server (the default-printer test will be skipped)"
        return 0
    fi
    # The packages' own service start is refused here or unwanted: the server below is
    # started by hand.
    need_packages "the default-printer test will be skipped" "${packages[@]}" || return 0
    if [ ! -x /usr/sbin/cupsd ] || [ ! -f "$ppd" ] || ! command -v unshare >/dev/null; then
        echo "cups.sh: cupsd, the PDF printer description or unshare is missing (the default-printer test will be skipped)"
        return 0
    fi

    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-cups.XXXXXX")
    # The filters run as the unprivileged lp user and must reach the spool.
    chmod 755 "$dir"
    mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/logs" "$dir/pdf" "$dir/pdf-spool"
    chmod 1777 "$dir/pdf"
    cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/logs/access_log
ErrorLog $dir/logs/error_log
PageLog $dir/logs/page_log
FileDevice No
CONF
    # cups-pdf reads its settings from a fixed system path; the private server sees a
    # file of its own there, through a bind mount in a mount namespace of its own.
    cat >"$dir/cups-pdf.conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/pdf-spool
Log $dir/logs
Grp root
CONF
    # shellcheck disable=SC2016 # $1 is expanded by the inner shell, which gets the folder.
    unshare --mount --propagation private /bin/sh -c \
        'mount --bind "$1/cups-pdf.conf" /etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c "$1/conf/cupsd.conf" -s "$1/conf/cups-files.conf"' \
        sh "$dir" >"$dir/logs/cupsd.out" 2>&1 &
    local pid=$!
    at_exit "kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf '$dir'"

    export CUPS_SERVER="$dir/cups.sock"
    local _
    for _ in $(seq 1 100); do
        lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    # The pdftocairo renderer: the default one makes PDF text that reads back as garbage.
    # A server that has only just started may still turn the first request down, so the
    # queue is set up a few times before giving up.
    local ready=no
    for _ in 1 2 3 4 5; do
        if lpstat -r >/dev/null 2>&1 \
            && lpadmin -p QuenlarkPDF -E -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo >"$dir/logs/lpadmin.out" 2>&1 \
            && lpadmin -d QuenlarkPDF >>"$dir/logs/lpadmin.out" 2>&1; then
            ready=yes
            break
        fi
        sleep 0.5
    done
    if [ "$ready" != yes ]; then
        echo "cups.sh: the private print server did not start (the default-printer test will be skipped); its logs:"
        tail -n 20 "$dir/logs/cupsd.out" "$dir/logs/lpadmin.out" "$dir/logs/error_log" 2>/dev/null | sed 's/^/  /'
        unset CUPS_SERVER
        return 0
    fi
    export QUENLARK_TEST_PRINT_OUT="$dir/pdf"
    echo "cups.sh: private print server with default printer QuenlarkPDF at $CUPS_SERVER"
}

cups_prepare

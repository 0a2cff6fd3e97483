# The inbound allow rules both Windows installers add and remove: a readable
# name, then the program under the installation folder. Each rule is scoped
# to its program.
set(SKELVO_FIREWALL_RULES
    "Skelvo" "bin\\Skelvo.exe"
    "Skelvo command line (skelvo-cli)" "bin\\skelvo-cli.exe")

# netsh's arguments for the rule `name` of `program` (a full path).
function(skelvo_firewall_add_arguments out name program)
    set(${out} "advfirewall firewall add rule name=\"${name}\" dir=in action=allow program=\"${program}\" enable=yes profile=any" PARENT_SCOPE)
endfunction()
function(skelvo_firewall_delete_arguments out name program)
    set(${out} "advfirewall firewall delete rule name=\"${name}\" dir=in program=\"${program}\"" PARENT_SCOPE)
endfunction()
